/*
 * Keeps a LOGFONT beside the CFont and builds the GDI font from it again each time Init or a
 * weight change alters it; Remake drops the old font before creating the new one.
 */
#include "controls/CAutoFont.h"

#include "platform/base/CString.h"
#include "platform/gdi/Gdi.h"

#include <cstring>

void CAutoFont::Remake()
{
    DeleteObject();
    CreateFontIndirect(&m_log);
}

void CAutoFont::Init(const char* face, int size)
{
    m_log = LOGFONT{};
    // A negative height asks for the character height rather than the cell height; size 150 gives
    // -14 x 150 / 100 = -21.
    m_log.lfHeight = -14 * size / 100;
    m_log.lfWeight = FW_NORMAL;
    m_log.lfCharSet = DEFAULT_CHARSET;
    m_log.lfOutPrecision = OUT_DEFAULT_PRECIS;
    m_log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    m_log.lfQuality = PROOF_QUALITY;
    m_log.lfPitchAndFamily = 18;
    if (face) {
        const size_t length = GbkFitLength(face, std::strlen(face), 31);
        std::memcpy(m_log.lfFaceName, face, length);
        m_log.lfFaceName[length] = '\0';
    }
    Remake();
}

LONG CAutoFont::SetWeight(LONG weight)
{
    const LONG previous = m_log.lfWeight;
    m_log.lfWeight = weight;
    Remake();
    return previous;
}

bool CAutoFont::SetBold(bool bold)
{
    return SetWeight(bold ? FW_BOLD : FW_NORMAL) >= 500;
}
