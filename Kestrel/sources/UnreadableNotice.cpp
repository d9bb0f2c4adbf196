/*
 * Scans a source just opened for entries that cannot be read and tells the user once per root. The
 * message is built in the current language with at most ten names. It is shown on a zero-delay
 * timer, so it appears after the opening has finished.
 */
#include "sources/UnreadableNotice.h"

#include "engine/UiTextTable.h"
#include "engine/UnreadableFiles.h"
#include "skin/CMsgBox.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrel {
namespace {

constexpr size_t kNamedAtMost = 10;

} // namespace

QString UnreadableNotice::Text(const std::vector<std::string>& unreadable) {
    // LanguageRow 1 selects English; every other row gets the Japanese text.
    const bool english = LanguageRow == 1;
    QString text = english ? QStringLiteral("These files and folders cannot be read:")
                           : QStringLiteral("読み込めないファイルとフォルダーがあります。");
    for (size_t i = 0; i < unreadable.size() && i < kNamedAtMost; ++i)
        text += QLatin1Char('\n') + QString::fromStdString(unreadable[i]);
    // For example, 13 names list the first 10, followed by "and 3 more".
    if (unreadable.size() > kNamedAtMost) {
        const auto more = static_cast<qsizetype>(unreadable.size() - kNamedAtMost);
        text += QLatin1Char('\n') + (english ? QStringLiteral("and %1 more").arg(more)
                                             : QStringLiteral("ほか%1件").arg(more));
    }
    return text;
}

void UnreadableNotice::Check(QWidget* owner, const std::filesystem::path& root, int depth) {
    // The same root as the last notice returns at once, without scanning it again.
    if (root == told_)
        return;
    const std::vector<std::string> unreadable = UnreadableFiles::Below(root, depth);
    if (unreadable.empty())
        return;
    // told_ is only set when something unreadable is found, so a root with nothing to report is
    // scanned again on its next check.
    told_ = root;
    // Shown after the source is open, so that the list behind it is already filled.
    QTimer::singleShot(0, owner, [owner = QPointer<QWidget>(owner), text = Text(unreadable)] {
        if (owner)
            CMsgBox(owner->window()).Show(text, CMsgBox::ErrorCaption());
    });
}

} // namespace kestrel
