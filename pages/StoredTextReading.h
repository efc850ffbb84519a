#pragma once
// How much of its stored text an item read: all of it, or what it could read of the bytes before
// `at`, and why it stopped there.
#include "mapdoc/TextByteFault.h"
#include "platform/base/CString.h"

#include <cstddef>

struct StoredTextReading {
    enum class Cause {
        Whole,
        ZeroByte,         // a zero byte at `at`
        UnreadableBytes,  // from `at` on, bytes that no text of the program holds
        CutShort,         // the text ends at `at` before it is complete
        Malformed,        // the text is not in the item's form (read as far as it goes)
    };
    Cause cause = Cause::Whole;
    size_t at = 0;

    bool Whole() const { return cause == Cause::Whole; }
    // The reading a byte fault leaves: whole up to it, or stopped at it.
    static StoredTextReading UpTo(const TextByteFault& fault);
    // Why the text did not read whole, as the user is told ("资料库中保存的文本..."), in code page 936.
    CString CauseText() const;
};
