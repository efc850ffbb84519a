// libFuzzer target for the rich edit's RTF reader: any bytes read without a fault, and what the
// reader made survives the writer and a second reading unchanged.
#include "platform/controls/Rtf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    richtext::Document doc = richtext::ReadRtf(input, std::make_shared<richtext::FormatTable>());
    const int length = doc.Length();
    const std::string rtf = richtext::WriteRtf(doc, 0, length, "Face");
    richtext::Document again = richtext::ReadRtf(rtf, std::make_shared<richtext::FormatTable>());
    // Characters with no code page 936 form go out as \uN and come back the same; the text and
    // the paragraphs must match.
    if (again.Length() != length || again.Text(0, length) != doc.Text(0, length))
        std::abort();
    return 0;
}
