#pragma once
// What the Atoms and Text panes show, as line sources for LineView: built in time linear in
// the payload, with lines made or decoded only when they are shown.

#include "app/window/lineview.h"
#include "atoms/atomtable.h"
#include "core/payload.h"

#include <memory>

namespace tallow {

// The atom listing of a stream (whose bytes it shares), made line by line on demand.
std::unique_ptr<LineSource> atomListingSource(Payload stream, const AtomTable& table);

// A text record's bytes as text: UTF-8 when they are valid UTF-8, otherwise one Latin-1
// character per byte.
QString textRecordText(ByteView bytes);

// The same as a line source that keeps the bytes (shared with the record, not copied) and
// decodes only the lines, or the parts of a long line, that are asked for.
std::unique_ptr<LineSource> textRecordSource(Payload bytes);

}  // namespace tallow
