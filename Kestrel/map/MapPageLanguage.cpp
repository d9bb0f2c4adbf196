/*
 * Puts the map page's offline note into the face in use. Apply works only when LanguageRow is 1:
 * it inserts a script into the page's collection that writes OfflineNote's text into the element
 * with id offline_note once the document is ready.
 */
#include "map/MapPageLanguage.h"

#include "engine/UiTextTable.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace kestrel {

// Row 1 gets the first text; every other row, including 0 or one out of range, gets the second.
const char* MapPageLanguage::OfflineNote(int row) {
    return row == 1 ? "The background map appears once the internet can be reached."
                    : "背景の地図はインターネットに接続すると表示されます。";
}

void MapPageLanguage::Apply(QWebEnginePage* page) {
    if (!page || LanguageRow != 1)
        return;
    // The text goes in as a JSON string, so no character of it can end the script.
    const QString text = QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantList{QString::fromUtf8(OfflineNote(LanguageRow))})
            .toJson(QJsonDocument::Compact));
    QWebEngineScript script;
    script.setName(QStringLiteral("kestrel-face"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(QStringLiteral("document.getElementById('offline_note').textContent = "
                                        "%1[0];")
                             .arg(text));
    page->scripts().insert(script);
}

} // namespace kestrel
