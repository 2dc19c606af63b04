#pragma once

// vCard files, read and written: the reader (formats/vcard_reader.h) takes what phones and address
// books export, the writer (formats/vcard_writer.h) writes the records the tool's targets ask for.
#include "formats/vcard_reader.h"
#include "formats/vcard_writer.h"
