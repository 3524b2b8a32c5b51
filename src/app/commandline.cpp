/*
 * Turns the program's arguments into a CommandLine and does nothing else: it prints nothing and
 * opens nothing, and the caller acts on the action and output it gets back. One table of options
 * feeds both the parser and the help text, so the two agree on names and values. The arguments
 * first lose what belongs to Qt, then are parsed; the first outcome that settles the matter
 * (error, help, version) returns at once with its text in output. Otherwise the values are copied
 * out and the action stays Run.
 */
#include "app/commandline.h"

#include <QCommandLineParser>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

// One row of the option table. Plain pointers to literals let the whole table be constexpr; they
// become QString only where they are used.
struct OptionText
{
    const char16_t *names;     // comma-separated, the short one first
    const char16_t *valueName; // empty for a switch
    const char16_t *description;
};

// The rows stand in the order the help prints them. parseCommandLine asks for the long names again
// as literals, so a name changed here must change there too: for a name it does not know, the
// parser only warns and answers as if the option were not given.
constexpr std::array optionTexts{
    OptionText{u"h,help", u"", u"Prikazuje ovu pomoć i izlazi."},
    OptionText{u"v,version", u"", u"Prikazuje verziju programa i izlazi."},
    OptionText{
        u"config", u"DATOTEKA",
        u"Datoteka s postavkama (INI); inače $ZAZO_CONFIG ili ~/.config/zazo/Zazo/zazo.ini."},
    OptionText{u"database", u"PUTANJA",
               u"SQLite baza prodavnice umjesto one iz postavki. Baza koja ne postoji ne pravi se "
               u"sama: dodajte --new-shop."},
    OptionText{u"new-shop", u"",
               u"Napravi novu, praznu prodavnicu kad baza još ne postoji; program zatim traži "
               u"podatke o prodavcu, prvog operatera i kategorije."},
    OptionText{u"demo", u"",
               u"Napravi novu bazu s malom probnom prodavnicom (ako još ne postoji)."},
    OptionText{u"import-mdb", u"DATOTEKA",
               u"Uvezi artikle, stavke i prodavca iz Access baze starog programa u bazu "
               u"prodavnice, ispiši sažetak i izađi (bez prozora)."},
    OptionText{u"replace", u"",
               u"Uz --import-mdb: zamijeni podatke koje baza već ima, tek kad cijeli uvoz uspije."},
    OptionText{u"verify", u"",
               u"Provjeri dnevnik i stavke štampanih računa i zaključenih dokumenata, ispiši "
               u"nalaz i izađi (bez prozora): izlazni status 0 kad je ispravno, 1 kad nije."},
    OptionText{u"export-journal", u"DATOTEKA",
               u"Izvezi zapise dnevnika s njihovim hashovima u datoteku (JSON Lines) i izađi."},
    OptionText{u"from", u"DATUM", u"Uz --export-journal: zapisi od tog dana (dd.MM.yyyy)."},
    OptionText{u"to", u"DATUM", u"Uz --export-journal: zapisi do tog dana (dd.MM.yyyy)."},
};

// dd.MM.yyyy as the till writes dates, or yyyy-MM-dd.
std::optional<QDate> dateOption(const QString &text)
{
    // An option that was not given arrives as empty text and gives a null date, meaning no bound;
    // nullopt is kept for text that is no date.
    if (text.isEmpty())
        return QDate();
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    const QDate local = QDate::fromString(text, u"dd.MM.yyyy"_s);
    if (local.isValid())
        return local;
    return std::nullopt;
}

// "h,help" becomes "-h, --help", and "config" with its value name becomes "--config <DATOTEKA>": a
// single letter takes one dash, a longer name two.
QString optionColumn(const OptionText &text)
{
    const QStringList names = QString::fromUtf16(text.names).split(u',');
    QStringList shown;
    for (const QString &name : names)
        shown << QString((name.size() == 1 ? u"-" : u"--") + name);
    QString column = shown.join(QStringLiteral(", "));
    if (*text.valueName)
        column += u" <" + QString::fromUtf16(text.valueName) + u'>';
    return column;
}

QString helpText()
{
    QString text = QStringLiteral("Upotreba: zazo [opcije]\n"
                                  "Zazo, kasa za male prodavnice.\n\n"
                                  "Opcije:\n");
    // The widest left column is measured first, so that every description starts at the same
    // place, two spaces beyond it.
    qsizetype width = 0;
    for (const OptionText &option : optionTexts)
        width = std::max(width, optionColumn(option).size());
    for (const OptionText &option : optionTexts)
        text += u"  " + optionColumn(option).leftJustified(width + 2) +
                QString::fromUtf16(option.description) + u'\n';
    text += QStringLiteral("\nVodič za rad: tipka F1 u programu, ili man zazo.\n");
    return text;
}

// The window system's own options (-platform offscreen, -geometry 1280x720) are Qt's to
// read when the application starts, not ours.
QStringList withoutToolkitOptions(const QStringList &arguments)
{
    // These take the next argument as their value, so both must go. Names are held without dashes
    // because one and two dashes count alike.
    static const QStringList withValue{u"platform"_s,        u"platformpluginpath"_s,
                                       u"platformtheme"_s,   u"plugin"_s,
                                       u"qwindowgeometry"_s, u"geometry"_s,
                                       u"qwindowtitle"_s,    u"title"_s,
                                       u"qwindowicon"_s,     u"icon"_s,
                                       u"display"_s,         u"style"_s,
                                       u"stylesheet"_s,      u"session"_s};
    static const QStringList alone{u"reverse"_s, u"nograb"_s, u"dograb"_s, u"sync"_s,
                                   u"widgetcount"_s};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        QString name = argument;
        while (name.startsWith(u'-'))
            name.remove(0, 1);
        // The first argument is the program's own name and is kept whatever it looks like, since
        // the parser skips it.
        if (i > 0 && argument.startsWith(u'-') && withValue.contains(name)) {
            // Steps over the value: "zazo -platform offscreen --demo" leaves "zazo --demo". With
            // no value after it, the index passes the end and the loop stops.
            ++i;
            continue;
        }
        if (i > 0 && argument.startsWith(u'-') && alone.contains(name))
            continue;
        kept << argument;
    }
    return kept;
}

} // namespace

QString versionLine()
{
    // ZAZO_VERSION has to be a string literal, as QStringLiteral accepts nothing else.
    return u"zazo " + QStringLiteral(ZAZO_VERSION) + u'\n';
}

// An option the parser does not know, as the user typed it: its dashes, without a value.
QString optionAsTyped(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments) {
        // "--foo=3" is cut to "--foo", so the name compares without its value.
        const QString option = argument.section(u'=', 0, 0);
        const qsizetype dashes = option.startsWith(u"--") ? 2 : option.startsWith(u'-') ? 1 : 0;
        if (dashes > 0 && QStringView(option).mid(dashes) == name)
            return option;
    }
    // Reached when the name is no argument of its own. The parser reads a word after one dash as
    // separate letters, so "-demo" is reported as "d" and shown as "-d".
    return (name.size() == 1 ? u"-" : u"--") + name;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    for (const OptionText &text : optionTexts) {
        QCommandLineOption option(QString::fromUtf16(text.names).split(u','),
                                  QString::fromUtf16(text.description));
        // The value name is what makes the parser expect a value; without one the option is a
        // switch.
        if (*text.valueName)
            option.setValueName(QString::fromUtf16(text.valueName));
        parser.addOption(option);
    }
    CommandLine line;
    // parse() only reports failure, where process() would print its own message and end the
    // program.
    if (!parser.parse(withoutToolkitOptions(arguments))) {
        line.action = CommandLine::Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        line.output =
            u"zazo: " +
            (unknown.isEmpty()
                 ? QString(u"opciji nedostaje vrijednost (" + parser.errorText() + u')')
                 : u"nepoznata opcija " + optionAsTyped(arguments, unknown.constFirst())) +
            u"\nzazo --help ispisuje opcije.\n";
        return line;
    }
    // Help and version come before the check for stray words, so "zazo --help nesto" still prints
    // the help. An unknown option has already returned as an error by now.
    if (parser.isSet(QStringLiteral("help"))) {
        line.action = CommandLine::Action::Help;
        line.output = helpText();
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.action = CommandLine::Action::Version;
        line.output = versionLine();
        return line;
    }
    // No option is given by position, so a bare word such as a database path without --database is
    // refused.
    if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.output = u"zazo: višak na komandnoj liniji: " +
                      parser.positionalArguments().join(u' ') + u"\nzazo --help ispisuje opcije.\n";
        return line;
    }
    // value() is empty for an option not given, which is how importing() and exportingJournal()
    // tell whether their work was asked for.
    line.config = parser.value(QStringLiteral("config"));
    line.database = parser.value(QStringLiteral("database"));
    line.demo = parser.isSet(QStringLiteral("demo"));
    line.newShop = parser.isSet(QStringLiteral("new-shop"));
    line.importFile = parser.value(QStringLiteral("import-mdb"));
    line.replace = parser.isSet(QStringLiteral("replace"));
    line.verify = parser.isSet(QStringLiteral("verify"));
    line.journalFile = parser.value(QStringLiteral("export-journal"));
    const std::optional<QDate> from = dateOption(parser.value(QStringLiteral("from")));
    const std::optional<QDate> to = dateOption(parser.value(QStringLiteral("to")));
    // A bad date stops the program whether or not a journal is being exported.
    if (!from || !to) {
        line.action = CommandLine::Action::Error;
        line.output = u"zazo: datum nije ispravan (dd.MM.yyyy)\nzazo --help ispisuje opcije.\n"_s;
        return line;
    }
    line.from = *from;
    line.to = *to;
    return line;
}

} // namespace zazo
