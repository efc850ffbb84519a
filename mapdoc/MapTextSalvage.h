#pragma once
// What can still be read of a map text that does not read whole: a stored text with bytes
// changed by a damaged page of the store, or one cut short. The text is taken tag by tag; each
// tag that reads on its own is kept, each that does not (or that holds bytes no text of the
// program holds: control bytes, broken double-byte characters) is left out and counted as
// damage. The result is a well-formed map text in the full form: tags that were left out are
// mended around (their children hang under an untitled node, missing sets and the Map element
// are supplied, open elements are closed), so the map reader reads every node that survived.
#include <cstddef>
#include <string>
#include <string_view>

class MapTextSalvage {
public:
    explicit MapTextSalvage(std::string_view text);

    // The mended text.
    const std::string& Text() const { return m_text; }
    // Places where the text could not be read (a run of unreadable bytes counts once); 0 when
    // the text was whole.
    int DamagedPlaces() const { return m_damagedPlaces; }
    // Byte offset of the first damage in the original text (its size when there is none).
    size_t FirstDamage() const { return m_firstDamage; }

private:
    void Run(std::string_view text);

    std::string m_text;
    int m_damagedPlaces = 0;
    size_t m_firstDamage = 0;
};
