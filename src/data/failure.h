#pragma once

#include <QString>

#include <exception>

namespace zazo {

// A failure as the user-facing error table knows it: a signed 32-bit code and the
// platform's description. Storage and file code throw it; window routines catch it
// and hand it to the error reporter, so no exception crosses a window's routine.
class Failure : public std::exception
{
public:
    Failure(qint32 code, QString description);

    qint32 code() const noexcept { return m_code; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override;

private:
    qint32 m_code;
    QString m_description;
    QByteArray m_what;
};

// The codes the program raises itself; the table of messages lives with the reporter.
namespace FailureCode {
inline constexpr qint32 Overflow = 6;
inline constexpr qint32 DivisionByZero = 11;
inline constexpr qint32 TypeMismatch = 13;
inline constexpr qint32 InvalidUseOfNull = 94;
inline constexpr qint32 BadFileName = 52;
inline constexpr qint32 FileNotFound = 53;
inline constexpr qint32 BadFileMode = 54;
inline constexpr qint32 FileAlreadyOpen = 55;
inline constexpr qint32 DeviceIo = 57;
inline constexpr qint32 DiskFull = 61;
inline constexpr qint32 PastEndOfFile = 62;
inline constexpr qint32 PermissionDenied = 70;
inline constexpr qint32 DeviceUnavailable = 68;
inline constexpr qint32 DiskNotReady = 71;
inline constexpr qint32 PathNotFound = 76;
inline constexpr qint32 NoCurrentRecord = 3021;
inline constexpr qint32 DuplicateKey = 3022;
inline constexpr qint32 DatabaseDiskFull = 3026;
inline constexpr qint32 CannotOpenDatabase = 3051;
inline constexpr qint32 DatabaseLocked = 3218;
inline constexpr qint32 ItemNotFound = 3265;
inline constexpr qint32 ZeroLengthText = 3315;
inline constexpr qint32 ConversionError = 3421;
inline constexpr qint32 ReadOnlyDatabase = 3027;
// A network receipt printer that takes the connection but not the printout, or whose
// address answers with a closed port; the old printer port had neither.
inline constexpr qint32 PrinterNotAnswering = 9001;
inline constexpr qint32 PrinterPortClosed = 9002;
// A printout file setting that names a device, a pipe, a folder or another user's link:
// the description says which setting, in the cashier's words.
inline constexpr qint32 UnsafePrintoutFile = 9003;
// A receipt the fiscal processor did not sign: not reached, refused, or its answer lost.
// The description is the Bosnian message for the cashier.
inline constexpr qint32 FiscalNotIssued = 9101;
inline constexpr qint32 FiscalRefused = 9102;
inline constexpr qint32 FiscalUnknown = 9103;
// A file that is not a database of this program, one of a newer version, or one whose
// data this version cannot migrate as it stands.
inline constexpr qint32 UnrecognizedDatabase = 3343;
inline constexpr qint32 ProviderUnspecified = -2147467259; // 0x80004005
inline constexpr qint32 CommandFailed = -2147217900;       // 0x80040E14
inline constexpr qint32 MultipleStepFailed = -2147217887;  // 0x80040E21
inline constexpr qint32 IntegrityViolation = -2147217873;  // 0x80040E2F
inline constexpr qint32 RowNoLongerFound = -2147217864;    // 0x80040E38
} // namespace FailureCode

} // namespace zazo
