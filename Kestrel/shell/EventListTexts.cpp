/*
 * Holds the event list's texts as Japanese and English pairs in one array indexed by
 * EventListText, and picks one side by the language row in use at each call.
 */
#include "shell/EventListTexts.h"

#include "engine/UiTextTable.h"

#include <iterator>

namespace kestrel {
namespace {

struct Pair {
    const char* Japanese;
    const char* English;
};

// The order must follow EventListText, whose values are the indexes here; the "%1" and "%2"
// markers are left in for QString::arg.
constexpr Pair kTexts[] = {
    {"イベント一覧", "Event list"},
    {"種類", "Kind"},
    {"日時", "Date and time"},
    {"速度", "Speed"},
    {"最大G", "Peak G"},
    {"緯度", "Latitude"},
    {"経度", "Longitude"},
    {"録画", "Recording"},
    {"イベントを読み込んでいます...", "Reading the events..."},
    {"%1件のイベント（録画%2本）", "%1 events in %2 recordings"},
    {"読めない録画: %1本", "%1 recordings could not be read"},
    {"この場面を開く", "Open at this moment"},
    {"クリップを書き出す...", "Export clip..."},
    {"この録画は種類の絞り込みで表示されていません。",
     "This recording is hidden by the kind filters."},
    {"走行軌跡の書き出し...", "Export track..."},
};

} // namespace

QString EventListQText(EventListText which) {
    const auto index = static_cast<size_t>(which);
    // A value past the end of the array gives an empty string.
    if (index >= std::size(kTexts))
        return {};
    return QString::fromUtf8(LanguageRow == 1 ? kTexts[index].English : kTexts[index].Japanese);
}

} // namespace kestrel
