/*
 * Turns a numeric failure code and its description into the title and text of an error box.
 * errorMessageFor first settles the one code whose description is shown as it stands, then asks
 * knownMessage for a fixed text, and otherwise builds a text from the code and the description. An
 * empty string from knownMessage is the only sign that a code has no entry. When an entry is found
 * the description is dropped, so a caller that needs its details has to show them itself.
 */
#include "app/errortable.h"

#include "data/failure.h"

namespace zazo {

namespace {

// The texts are kept as the parts they were written in, joined the same way, so that a
// double space or a trailing space stays visible where it belongs.
QString knownMessage(qint32 code)
{
    switch (code) {
    case 11:
        return QStringLiteral("Ne moze se dijeliti prazno polje!");
    case 13:
        return QStringLiteral("Podatak mora biti numericki ili niste unijeli podatke");
    case 52:
        return QStringLiteral("Problem sa portom");
    case 53:
        // The QStringLiteral in the middle is what lets + join the parts: two bare u"" literals
        // are arrays and cannot be added to each other.
        return u"File koji vam treba," + QStringLiteral(" ") + u"ne nalazi se u fascikli";
    case 54:
        return QStringLiteral("Lose ime faila ili se fail ne nalazi na disku");
    case 55:
        return QStringLiteral("Fail je zauzet za otvaranja");
    case 57:
        return QStringLiteral("Losa putanja IO");
    case 61:
        return QStringLiteral("Disk je pun");
    case 62:
        return QStringLiteral("Kraj faila");
    case 68:
        return QStringLiteral("Podesite putanju do uredjaja koji nedostaje.");
    case 71:
        return QStringLiteral("Uredjaj nije instaliran ili nije konektovan na PC.");
    case 396:
        return QStringLiteral("Podesite stranicu za printanje");
    case 424:
        return QStringLiteral("Azuriran Promet");
    case 482:
        return QStringLiteral("Greska printera");
    case 483:
        return QStringLiteral("Printer nema instalirane adekvatne drajvere");
    case 484:
        return QStringLiteral("U datoteci Win.ini su lose informacije o ovom printeru");
    case 3021:
        return QStringLiteral("Niste unijeli artikal!");
    case 3022:
        return u"Promijenite sifru," + QStringLiteral("  ") + u"jer ista vec postoji u bazi";
    case 3026:
        return u"Na vasem disku nema" + QStringLiteral(" ") + u"slobodnog prostora";
    case 3159:
        return u"Vasa baza je PRAZNA." + QStringLiteral(" ") + u"Morate unijeti podatke!";
    case 3265:
        return QStringLiteral("U bazi koju zzelite azurirati nema podataka");
    case 3315:
        return QStringLiteral("Polja za unos podataka su prazna - Unesite podatke");
    case 3421:
        return u"Niste pravilno unijeli podatak u polje" + QStringLiteral(" ") +
               u"ili niste uopste unijeli podatke u polja";
    case 8002:
        return QStringLiteral("Por nije u redu");
    case 9001:
        return QStringLiteral("Stampac ne odgovara. Provjerite je li ukljucen, ima li papira i "
                              "je li poklopac zatvoren.");
    case 9002:
        return QStringLiteral("Stampac na mrezi ne prima vezu: provjerite adresu i port "
                              "stampaca u postavkama (printer/port).");
    // The codes are signed 32-bit, so a value with the top bit set is listed as a negative number:
    // 0x80004005 is 2147500037, less 4294967296 gives -2147467259.
    case -2147467259: // 0x80004005, also how the engine reports a duplicate code
        return QStringLiteral("Takva sifra u bazi vec postoji");
    case -2147217887: // 0x80040E21
        return QStringLiteral("Neispravan format datuma");
    case -2147217873: // 0x80040E2F
        return QStringLiteral("Takav broj stavke u bazi vec postoji");
    case -2147217864: // 0x80040E38
        return QStringLiteral("Dovoljan je samo jedan klik ");
    default:
        // An entry with an empty text would be taken for an unknown code as well.
        return {};
    }
}

} // namespace

ErrorMessage errorMessageFor(qint32 code, const QString &description)
{
    // Tested ahead of the table, so that no fixed text can replace the description of this
    // failure.
    if (code == FailureCode::UnsafePrintoutFile)
        return {QStringLiteral("TERVAL"), description};
    const QString known = knownMessage(code);
    if (!known.isEmpty())
        return {QStringLiteral("TERVAL"), known};
    // A code 7 with the description "Out of memory" that gets this far reads "Error: 7", then "Out
    // of memory" on the next line.
    return {QStringLiteral("Unexpected Error"),
            u"Error: " + QString::number(code) + u"\r\n" + description};
}

} // namespace zazo
