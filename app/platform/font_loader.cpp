#include "font_loader.h"

#include "utils/logging.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The folder under :/korvantis/fonts of each family name the program asks for: the families'
// own names, and the names the views use for families that are not freely licensed or are
// spelled without the space the font files carry.
QString bundleFolder(const QString& family)
{
    static const QHash<QString, QString> folders{
        {u"Poppins"_s, u"Poppins"_s},       {u"Oswald"_s, u"Oswald"_s},
        {u"Inter"_s, u"Inter"_s},           {u"InstagramSans"_s, u"Inter"_s},
        {u"Roboto"_s, u"Roboto"_s},         {u"Pacifico"_s, u"Pacifico"_s},
        {u"LolytaScript"_s, u"Pacifico"_s}, {u"Billabong"_s, u"Pacifico"_s},
        {u"Fjalla One"_s, u"FjallaOne"_s},  {u"FjallaOne"_s, u"FjallaOne"_s},
    };
    return folders.value(family);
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
    return files;
}
} // namespace

int loadStartupFonts()
{
    QFont::insertSubstitution(u"FjallaOne"_s, u"Fjalla One"_s);
    QFont::insertSubstitution(u"LolytaScript"_s, u"Pacifico"_s);
    QFont::insertSubstitution(u"Billabong"_s, u"Pacifico"_s);
    QFont::insertSubstitution(u"InstagramSans"_s, u"Inter"_s);
    return loadFolder(u"Poppins"_s) + loadFolder(u"Oswald"_s);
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
