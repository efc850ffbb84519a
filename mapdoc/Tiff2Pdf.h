#pragma once
// Turns a TIFF lying in a stream into a PDF file: every TIFF page becomes one PDF page of
// the picture's size (at its resolution, 300 pixels per inch when it has none) holding
// the picture as one uncompressed image. The map's PDF export hands it the RGB TIFF of
// its picture; gray, bilevel and other TIFFs that libtiff can decode to RGBA are taken
// as well, several pages in the order of their page numbers.
#include "imaging/CxFile.h"
#include "platform/base/CString.h"

// The stream must be positioned at the TIFF's start. The PDF is written to a temporary
// file beside the target and renamed over it only when complete, so a failure leaves an
// existing file as it was. Returns 0 when the PDF was written, 1 when it was not; what
// went wrong goes to the TIFF message sink (module "tiff2pdf").
int Tiff2Pdf(CxFile* input, const CString& outputPath);
