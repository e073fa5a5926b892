// The vector scan of a line's text for its XML escape (put_xml_line_text),
// compiled for the targets of the window kernels (kernels.h) and chosen
// once per process: the widest that the processor runs.
#pragma once

#include <atomic>
#include <cstddef>

#include "translator/kernels/kernels.h"

namespace exporter {

// Copies the n bytes of text from its start to out, up to the first that
// the escape stops at (xml_line_scan_stops_at), and returns how many it
// copied: the place of that byte, n when there is none, or fewer where
// the scan leaves the rest (a text shorter than a vector, on a target
// without masked loads) to put_xml_line_text's own. It reads no byte
// beyond the text and stores none beyond out + n.
using plain_bytes_scan = size_t (*)(const char *text, size_t n, char *out);

// The scan of a kernel's target (for off, one that copies nothing), or
// nullptr when none is compiled in.
plain_bytes_scan xml_line_scan_for(text_kernel kernel);

// The scan that put_xml_line_text uses: the one chosen, else the widest
// the processor runs, chosen now (the processor stays the same for the
// whole process). Inline: it is asked once per line.
extern std::atomic<plain_bytes_scan> chosen_xml_line_scan;
plain_bytes_scan choose_xml_line_scan();
inline plain_bytes_scan xml_line_scan_in_use()
{
    const plain_bytes_scan chosen = chosen_xml_line_scan.load(std::memory_order_relaxed);
    return chosen != nullptr ? chosen : choose_xml_line_scan();
}

// Makes put_xml_line_text use the kernel's scan (the tests compare them
// all); false, with nothing changed, when the processor or the build has
// none.
bool use_xml_line_scan(text_kernel kernel);

} // namespace exporter
