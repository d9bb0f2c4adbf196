/*
 * Opens a folder picker on the folder last stored under a settings key, or on the working folder
 * captured at start, and turns the picked URL into a file-system path. Cancelling returns an empty
 * path without a message. A pick that yields no local path shows an error box and also returns an
 * empty path, so callers see the same result either way.
 */
#include "settings/FolderBrowser.h"

#include "shell/PathText.h"
#include "shell/UiQText.h"
#include "settings/SettingsStore.h"
#include "skin/CMsgBox.h"

#include <QFileDialog>

namespace kestrel {

std::filesystem::path FolderBrowser::StartFolder(std::string_view section, std::string_view key) {
    const std::string stored = ReadPathSetting(section, key);
    if (stored.empty())
        return SettingsStore::WorkingFolder();
    return std::filesystem::path(stored);
}

std::filesystem::path FolderBrowser::LocalFolderOf(const QUrl& picked) {
    // Only a valid file URL has a local path; any other kind of URL gives an empty path.
    if (!picked.isValid() || !picked.isLocalFile())
        return {};
    const QString local = picked.toLocalFile();
    if (local.isEmpty())
        return {};
    // A folder whose name is not UTF-8 keeps its bytes; one that cannot be told from a twin
    // gives no folder.
    return PathText::FromChosen(local).value_or(std::filesystem::path());
}

std::filesystem::path BrowseForFolder(QWidget* owner, std::string_view section,
                                      std::string_view key, const QString& title) {
    const std::filesystem::path start = FolderBrowser::StartFolder(section, key);
    const QUrl startUrl = QUrl::fromLocalFile(PathText::Shown(start));
    const QUrl picked =
        QFileDialog::getExistingDirectoryUrl(owner, title, startUrl, QFileDialog::ShowDirsOnly);
    if (picked.isEmpty())
        return {};
    std::filesystem::path folder = FolderBrowser::LocalFolderOf(picked);
    if (folder.empty()) {
        CMsgBox(owner).Show(UiQText(98),
                            CMsgBox::ErrorCaption()); // フォルダパスの取得に失敗しました。
    }
    return folder;
}

} // namespace kestrel
