/*
 * Closes and drops the owned file, on Close or destruction.
 */
#include "mapdoc/TextFileBase.h"

CTextFileBase::~CTextFileBase()
{
    CTextFileBase::Close();
}

void CTextFileBase::Close()
{
    if (m_file)
        m_file->Close();
    m_file.reset();
}
