#pragma once
// Drag and drop onto the main window: a folder or a movie dropped from a file manager is
// opened as the source, as if it had been chosen with 参照. The path keeps the bytes of its
// name: it is taken from the URL's percent-encoding, never through text.
#include <QObject>

#include <filesystem>
#include <functional>

class QMimeData;
class QWidget;

namespace kestrel {

class DropOpener : public QObject {
  public:
    struct Hooks {
        std::function<bool()> CanOpen; // a source may be opened now (参照 is enabled)
        std::function<void(const std::filesystem::path&)> Open;
    };

    // Makes `window` take drops and watches it.
    DropOpener(QWidget& window, Hooks hooks);

    // The one existing local file or folder that `mime` carries; empty for anything else
    // (several items, a web address, a path that is not there).
    static std::filesystem::path PathOf(const QMimeData* mime);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Hooks hooks_;
};

} // namespace kestrel
