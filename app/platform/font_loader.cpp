#include "font_loader.h"

#include "utils/logging.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The folder under :/korvantis/fonts of each family name the program asks for: the families'
// own names, and the names the views use for families that are not freely licensed or are
// spelled without the space the font files carry.
const QHash<QString, QString>& bundleFolders()
{
    static const QHash<QString, QString> folders{
        {u"Poppins"_s, u"Poppins"_s},       {u"Oswald"_s, u"Oswald"_s},
        {u"Inter"_s, u"Inter"_s},           {u"InstagramSans"_s, u"Inter"_s},
        {u"Roboto"_s, u"Roboto"_s},         {u"Pacifico"_s, u"Pacifico"_s},
        {u"LolytaScript"_s, u"Pacifico"_s}, {u"Billabong"_s, u"Pacifico"_s},
        {u"Fjalla One"_s, u"FjallaOne"_s},  {u"FjallaOne"_s, u"FjallaOne"_s},
    };
    return folders;
}

QString bundleFolder(const QString& family)
{
    return bundleFolders().value(family);
}

// The host's colour emoji family, empty when it has none.
QString colourEmojiFamily()
{
    static const QString found = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& family :
             {u"Noto Color Emoji"_s, u"Segoe UI Emoji"_s, u"Apple Color Emoji"_s, u"Twemoji"_s}) {
            if (installed.contains(family, Qt::CaseInsensitive))
                return family;
        }
        return QString();
    }();
    return found;
}

// Makes the colour emoji family the first fallback of `family`, ahead of the host's own
// fallbacks: those come first otherwise, and some carry monochrome emoji (DejaVu Sans, Noto
// Sans Symbols2), which then draw in the text colour. Only for families that are present: a
// missing family would take its first substitute, the emoji font, for every character.
void preferColourEmoji(const QString& family)
{
    const QString emoji = colourEmojiFamily();
    if (emoji.isEmpty() || family.compare(emoji, Qt::CaseInsensitive) == 0 ||
        QFont::substitutes(family).contains(emoji, Qt::CaseInsensitive))
        return;
    QFont::insertSubstitution(family, emoji);
}

// Registers every file of one folder once; answers how many files that call loaded.
int loadFolder(const QString& folder)
{
    static QSet<QString> loaded;
    if (loaded.contains(folder))
        return 0;
    loaded.insert(folder);
    int files = 0;
    QDirIterator it(u":/korvantis/fonts/"_s + folder, {u"*.woff2"_s}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFontDatabase::addApplicationFont(path) < 0)
            qCWarning(lcFonts).noquote() << "cannot load the font" << path;
        else
            ++files;
    }
    // The names the views use for this folder; an alias keeps its bundled family first.
    for (auto it = bundleFolders().cbegin(); it != bundleFolders().cend(); ++it) {
        if (files > 0 && it.value() == folder)
            preferColourEmoji(it.key());
    }
    return files;
}
} // namespace

int loadStartupFonts()
{
    QFont::insertSubstitution(u"FjallaOne"_s, u"Fjalla One"_s);
    QFont::insertSubstitution(u"LolytaScript"_s, u"Pacifico"_s);
    QFont::insertSubstitution(u"Billabong"_s, u"Pacifico"_s);
    QFont::insertSubstitution(u"InstagramSans"_s, u"Inter"_s);
    const int files = loadFolder(u"Poppins"_s) + loadFolder(u"Oswald"_s);
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : installed)
        preferColourEmoji(family);
    return files;
}

bool ensureBundledFont(const QString& family)
{
    const QString folder = bundleFolder(family);
    if (folder.isEmpty())
        return false;
    loadFolder(folder);
    return true;
}

} // namespace korvantis
