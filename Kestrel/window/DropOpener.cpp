/*
 * Lets the main window take a dropped local file or folder and pass it to the Open hook. Drag
 * enter and drag move are accepted only when CanOpen allows it and PathOf finds a path; the drop
 * checks both again before calling Open. Every drag event is consumed by the filter.
 */
#include "window/DropOpener.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <system_error>

namespace kestrel {

// Parented to the window, so it is deleted together with it.
DropOpener::DropOpener(QWidget& window, Hooks hooks) : QObject(&window), hooks_(std::move(hooks)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

std::filesystem::path DropOpener::PathOf(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    // The encoded path holds the name's bytes as they are on the disk, also where they are
    // not UTF-8; decoding it to text first would lose them.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1());
    // An embedded NUL would cut the path short, so such names are refused like an empty one.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return {};
    std::filesystem::path path(bytes.toStdString());
    // With an error code a failing check yields false instead of throwing; anything neither folder
    // nor regular file is refused.
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec) && !std::filesystem::is_regular_file(path, ec))
        return {};
    return path;
}

bool DropOpener::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (hooks_.CanOpen() && !PathOf(drag->mimeData()).empty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::filesystem::path path = PathOf(drop->mimeData());
        if (path.empty() || !hooks_.CanOpen()) {
            // The drop is ignored but still consumed, so the window never handles it.
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        hooks_.Open(path);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace kestrel
