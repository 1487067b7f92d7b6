#pragma once
// What `zarvel32 --find` looks for in the stored names of entries.
//
// A wildcard pattern ("*" any run of characters, "?" one character) ignores case, as the
// DOS names it mostly finds do. Without a "/" it is matched against the last part of the
// stored name (the file's own name, whatever its folders); with one, against the whole
// stored name. "/" and "\" are the same separator on both sides. As on DOS, a pattern
// ending in ".*" also takes a name without any dot ("*.*" takes every name).
// A regular expression ignores case too and is searched for anywhere in the whole stored
// name (anchor it with ^ and $).

#include <QRegularExpression>
#include <QString>

class NamePattern {
public:
    NamePattern(const QString &pattern, bool regex);

    // Why the pattern cannot be used (a regular expression that does not compile); empty
    // when it can.
    QString Problem() const;
    // Whether the entry stored as `storedName` (decoded, folders included) is found.
    bool Matches(const QString &storedName) const;

private:
    bool WildcardMatches(QStringView pattern, QStringView name) const;

    QString m_folded; // the wildcard pattern, case-folded, with "/" for every separator
    bool m_regex = false;
    bool m_wholeName = false;
    QRegularExpression m_expression;
};
