#pragma once
// What `zarvel32 --find` looks for in the stored names of entries.
//
// A wildcard pattern ("*" any run of characters, "?" one character) ignores case, as the
// DOS names it mostly finds do. Without a "/" it is matched against the last part of the
// stored name (the file's own name, whatever its folders); with one, against the whole
// stored name. "/" and "\" are the same separator on both sides. As on DOS, a pattern
// ending in ".*" also takes a name without any dot ("*.*" takes every name).
// A regular expression (Perl syntax, PCRE2) ignores case too and is searched for anywhere
// in the whole stored name (anchor it with ^ and $). The matcher has bounds on its work
// (backtracking steps, memory): a name on which it reaches one is neither found nor
// passed over but told apart, so that a search never takes "gave up" for "not there".

#include <QString>

#include <memory>

// Whether a name is found, and the matcher's giving up told apart from "no".
enum class NameMatch { No, Yes, GaveUp };

class NamePattern {
public:
    NamePattern(const QString &pattern, bool regex);
    ~NamePattern();
    NamePattern(const NamePattern &) = delete;
    NamePattern &operator=(const NamePattern &) = delete;

    // Why the pattern cannot be used (a regular expression that does not compile); empty
    // when it can.
    QString Problem() const;
    // Whether the entry stored as `storedName` (decoded, folders included) is found.
    NameMatch Match(const QString &storedName) const;
    bool Matches(const QString &storedName) const { return Match(storedName) == NameMatch::Yes; }
    // Why the last Match gave up, in words.
    QString GaveUpReason() const { return m_gaveUpReason; }

private:
    bool WildcardMatches(QStringView pattern, QStringView name) const;

    QString m_folded; // the wildcard pattern, case-folded, with "/" for every separator
    bool m_regex = false;
    bool m_wholeName = false;
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled; // the regular expression, with its matcher's state
    QString m_problem;
    mutable QString m_gaveUpReason;
};
