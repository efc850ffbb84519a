#pragma once
// A font that keeps its LOGFONT and makes itself again when its weight changes.
#include "platform/gdi/CFont.h"

class CAutoFont : public CFont {
public:
    CAutoFont() = default;
    CAutoFont(const char* face, int size) { Init(face, size); }

    // Height -14 x size / 100 (size 100 gives -14), weight 400, proof quality, variable pitch.
    void Init(const char* face, int size);
    LONG SetWeight(LONG weight);  // returns the previous weight
    bool SetBold(bool bold);      // returns whether the previous weight was 500 or more
    const LOGFONT& LogFont() const { return m_log; }

private:
    void Remake();
    LOGFONT m_log{};
};
