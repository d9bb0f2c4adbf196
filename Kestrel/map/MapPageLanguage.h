#pragma once
// The map page's own words in the face in use. The page is written with the Japanese face's
// words; for the English face a script set on the page before it loads replaces them.
class QWebEnginePage;

namespace kestrel {

class MapPageLanguage {
  public:
    // The note the page shows while the background map cannot be fetched, in face `row`.
    static const char* OfflineNote(int row);
    // Sets up `page` (before it loads) to show its words in the face in use.
    static void Apply(QWebEnginePage* page);
};

} // namespace kestrel
