/*
 * Holds the program's numbered texts in a fixed array and answers lookups by number, with marks
 * replaced. The array is copied into a hash the first time Table is called, so every caller shares
 * one table built once. ResString reads from that hash and then applies the caller's
 * mark/replacement pairs, one pair after another. Texts carry marks such as "|1" that callers
 * replace, for example with CrLf to break a line inside a message box.
 */
#include "resources/strings.h"

#include <QHash>

// The two-character CRLF is the line break the message texts are joined with; CrLf2 leaves one
// empty line between two parts of a message.
const QString CrLf = QStringLiteral("\r\n");
const QString CrLf2 = QStringLiteral("\r\n\r\n");

namespace {
// One row of the table: the number a caller passes to ResString and the text it stands for.
// Numbers need not be consecutive: gaps such as 104 to 108 simply have no text, and a lookup there
// gives an empty string.
struct NumberedText {
    int number;
    QString text;
};

// The blanks at both ends are part of the texts.
const NumberedText kTexts[] = {
    {101, QStringLiteral(" Bad CRC. ")},
    {102, QStringLiteral(" Can not display entire file. ")},
    {103, QStringLiteral(" Can not find one File ")},
    {104, QStringLiteral(" No BackUp Templates, |1 Check the HelpFile, on how to create a BackUp Script.")},
    {108, QStringLiteral(" Could not open file ")},
    {109, QStringLiteral(" Destination Drive ")},
    {111, QStringLiteral(" Disk Drive ")},
    {112, QStringLiteral(" Disk in Drive |1 ")},
    {116, QStringLiteral(" Error creating temp file.")},
    {117, QStringLiteral(" Error unpacking file ")},
    {118, QStringLiteral(" has ")},
    {119, QStringLiteral(" has been converted to ")},
    {120, QStringLiteral(" insert a new disk and select OK ")},
    {121, QStringLiteral(" insert a new disk with ")},
    {122, QStringLiteral(" is ")},
    {123, QStringLiteral(" is NOT EMPTY! |1 ....NOT enough Free Disk space.!!")},
    {124, QStringLiteral(" Is Write-Protected! ")},
    {125, QStringLiteral(" k Free. ")},
    {126, QStringLiteral(" k long. ")},
    {127, QStringLiteral(" Make sure the file is in your path! ")},
    {130, QStringLiteral(" Not a SIT archive.")},
    {131, QStringLiteral(" Not a valid path.")},
    {132, QStringLiteral(" Not Ready! ")},
    {133, QStringLiteral(" press OK to overwrite ")},
    {134, QStringLiteral(" The selected File(s) ")},
    {136, QStringLiteral(" Remove Write-Protection and press 'OK' ")},
    {140, QStringLiteral(" The archive ")},
    {141, QStringLiteral(" The Disk in Drive  \" |1 \"  ")},
    {144, QStringLiteral(" The selected Files have been extracted. ")},
    {145, QStringLiteral(" The Shareware version of \"ARJ\", only supports |1 360k Self-Extracting Multiple Volume Archives. ")},
    {146, QStringLiteral(" This is NO ARJ-Archive. ")},
    {147, QStringLiteral(" This Listing is not from the selected Source-File. ")},
    {148, QStringLiteral(" Unknown storage method ")},
    {149, QStringLiteral(" User pressed CANCEL. ")},
    {150, QStringLiteral(" You entered no Archive Name. ")},
    {151, QStringLiteral(" You selected NO Files to archive ")},
    {152, QStringLiteral(" your original archive-file has not been overwritten. ")},
    {153, QStringLiteral(" ZIP signature not found or Invalid header ID ")},
    {234, QStringLiteral(" been EXTRACTED!!!")},
    {235, QStringLiteral(" already EXISTS! ")},
    {300, QStringLiteral(" Create Archive with =ARJ= extension")},
    {302, QStringLiteral(" Extract Selected files from |1  Archive. ")},
    {304, QStringLiteral(" Extract selected Archive.")},
    {305, QStringLiteral(" Archive selected Files.")},
    {306, QStringLiteral(" Select Files by Extension.")},
    {307, QStringLiteral(" Select Files ( multiple select is OK)")},
    {308, QStringLiteral(" List Files from Selected Archive.")},
    {309, QStringLiteral(" Extract Archive from a single Disk.")},
    {310, QStringLiteral(" Extract Archive from multiple Disks.")},
    {311, QStringLiteral(" create Archive to fit |1")},
    {315, QStringLiteral(" archive selected File(s) |1  in to a SELFEXTRACTING archive.")},
    {316, QStringLiteral(" create |1 Archives ")},
    {317, QStringLiteral(" CHECK to include sub-directories ")},
    {318, QStringLiteral(" UN-CHECK to exclude sub-directories ")},
    {319, QStringLiteral(" CHECK to Include Full Path ")},
    {320, QStringLiteral(" UN-CHECK to Ex-clude Path ")},
    {321, QStringLiteral(" CHECK to Include Base Directory only ")},
    {322, QStringLiteral(" UN-CHECK to Exclude the Base Directory ")},
    {323, QStringLiteral(" View the selected File  ")},
    {324, QStringLiteral(" Accept selected Options.  ")},
    {325, QStringLiteral(" Exit ARJ Archiver.  ")},
    {326, QStringLiteral(" Create |1 multiple Volume Archives.")},
    {327, QStringLiteral(" CANCEL the last selected Command ")},
    {328, QStringLiteral(" Convert  ARJ - Archive  to |1   a selfextracting Archive. ")},
    {329, QStringLiteral(" Destination Directory. ")},
    {330, QStringLiteral(" About && SYS Info. |1  && Version UpDate.")},
    {331, QStringLiteral(" Self Extracting")},
    {333, QStringLiteral(" Source Directory.")},
    {334, QStringLiteral(" Source Files.")},
    {335, QStringLiteral(" Check to create Multiple Volume Archives!")},
    {336, QStringLiteral(" Create or extract a Password protected Archive!")},
    {337, QStringLiteral(" Unix line ends <lf> become DOS line ends <cr><lf> |1  in the text files of a TAR archive; binary files stay as stored. ")},
    {338, QStringLiteral(" A Password is SET for the next Archives and Extractions. |1  Click, then Cancel, to clear it. ")},
    {339, QStringLiteral(" File Name or Pattern ( *.txt;*.doc ). |1  ENTER lists the named Archive or shows the Files. ")},
    {340, QStringLiteral(" Source Drive.")},
    {341, QStringLiteral(" Destination Drive.")},
    {342, QStringLiteral(" Destination Path: type one, missing Folders are created. ")},
    {343, QStringLiteral(" Name of the Archive to create. ")},
    {344, QStringLiteral(" Open the Help at the Topic of the last Control. ")},
    {345, QStringLiteral(" Files in the Archive: select the Files to extract, |1  double-click or press ENTER to view one. ")},
    {401, QStringLiteral(" Cannot read drive ")},
    {402, QStringLiteral(" Please verify the drive door is closed and |1 that the disk is formatted and free of errors! |2")},
    {449, QStringLiteral(" Cannot read network path ")},
    {450, QStringLiteral(" Please verify that this path is correct and |1 that you have permission to acces it. ")},
    {3000, QStringLiteral(" Zarvel Message! ")},
    {3001, QStringLiteral(" Zarvel Disk Error! ")},
    {3002, QStringLiteral(" Zarvel Archiver Message! ")},
    {3004, QStringLiteral(" Zarvel Error! ")},
};

const QHash<int, QString> &Table()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation safe even if two threads arrive together; every later call returns the same
    // hash. If two rows shared a number, insert would keep the text of the later row.
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        for (const NumberedText &entry : kTexts)
            t.insert(entry.number, entry.text);
        return t;
    }();
    return table;
}
} // namespace

// Example: ResString(338, {"|1", CrLf}) turns the single "|1" in text 338 into a line break,
// giving a two-line hint.
QString ResString(int number, const QStringList &pairs)
{
    // value() gives an empty QString for a number the table lacks, so an unknown number yields an
    // empty text and no error.
    QString text = Table().value(number);
    // The test i + 1 < size stops at the last complete pair: with three entries only the first
    // pair is applied and the odd third entry is ignored. Pairs run in order on the text as
    // changed so far, so a replacement that itself contains a later pair's mark is replaced again
    // by that later pair.
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        // An empty mark is skipped, because QString::replace with an empty pattern would insert
        // the replacement between every character of the text.
        if (!pairs.at(i).isEmpty())
            text.replace(pairs.at(i), pairs.at(i + 1));
    }
    return text;
}
