#include <ombrel/Documents.h>
#include <ombrel/PdfDoc.h>
#include <ombrel/SystemGraphics.h>
