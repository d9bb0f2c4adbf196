#include "jobs/JobDialogs.h"

#include "settings/FolderBrowser.h"
#include "shell/PathText.h"

#include <QFileDialog>

namespace kestrel {

JobDialogs JobDialogs::System() {
    JobDialogs d;
    d.ChooseFolder = &BrowseForFolder;
    d.ChooseMovieFile = [](QWidget* owner, const std::filesystem::path& initial) {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("mov"));
        dialog.setNameFilters(
            {QStringLiteral("Movie Files(*.mov)"), QStringLiteral("All Files(*.*)")});
        dialog.selectFile(PathText::Shown(initial));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::filesystem::path();
        // The chosen name as the bytes of the file it names; a name that cannot be told
        // from a twin gives no file.
        return PathText::FromChosen(dialog.selectedFiles().front())
            .value_or(std::filesystem::path());
    };
    return d;
}

} // namespace kestrel
