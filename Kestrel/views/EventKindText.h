#pragma once
// An event kind in words, in the face's language: the names the UI text table gives the
// kinds, so that the graph's marks, the map's icons and the event list call a kind alike.
#include <QString>

namespace kestrel {

// The name of EventKind `kind` (0..13); empty for any other value.
QString EventKindText(int kind);

} // namespace kestrel
