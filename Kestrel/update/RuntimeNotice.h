#pragma once
// The notice shown at start when the map's web engine cannot run: UI text 151 as its title
// and UI text 152 as its text, in the face in use. The map pane then shows the logo.
class QWidget;

namespace kestrel {

class RuntimeNotice {
  public:
    // Shows the notice over `parent` and returns once the user has closed it.
    static void Show(QWidget* parent);
};

} // namespace kestrel
