#include "listing/namepattern.h"

namespace {
bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QChar Folded(QChar c)
{
    return IsSeparator(c) ? QLatin1Char('/') : c.toCaseFolded();
}

// The name without the separators a folder entry ends in.
QStringView WithoutTrailingSeparators(QStringView name)
{
    while (!name.isEmpty() && IsSeparator(name.back()))
        name.chop(1);
    return name;
}

QStringView LastPart(QStringView name)
{
    for (qsizetype i = name.size(); i > 0; --i) {
        if (IsSeparator(name.at(i - 1)))
            return name.sliced(i);
    }
    return name;
}
} // namespace

NamePattern::NamePattern(const QString &pattern, bool regex) : m_regex(regex)
{
    if (regex) {
        m_expression = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
        m_expression.optimize();
        return;
    }
    m_folded.reserve(pattern.size());
    for (const QChar c : pattern)
        m_folded += Folded(c);
    m_wholeName = m_folded.contains(QLatin1Char('/'));
}

QString NamePattern::Problem() const
{
    if (m_regex && !m_expression.isValid())
        return QStringLiteral("the regular expression is wrong at %1: %2")
            .arg(m_expression.patternErrorOffset())
            .arg(m_expression.errorString());
    return QString();
}

bool NamePattern::Matches(const QString &storedName) const
{
    if (m_regex)
        return m_expression.match(storedName).hasMatch();
    const QStringView whole = WithoutTrailingSeparators(storedName);
    const QStringView name = m_wholeName ? whole : LastPart(whole);
    if (WildcardMatches(m_folded, name))
        return true;
    // DOS: "NAME.*" takes "NAME" too.
    const QStringView pattern(m_folded);
    return pattern.endsWith(QLatin1String(".*")) && !LastPart(name).contains(QLatin1Char('.'))
           && WildcardMatches(pattern.chopped(2), name);
}

// "*" and "?" over case-folded characters: the last "*" seen takes one more character
// each time the rest fails, which keeps the work at pattern times name at the worst.
bool NamePattern::WildcardMatches(QStringView pattern, QStringView name) const
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starAt = -1;
    qsizetype starTakes = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starAt = p++;
            starTakes = n;
        } else if (p < pattern.size()
                   && (pattern.at(p) == QLatin1Char('?') || pattern.at(p) == Folded(name.at(n)))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++starTakes;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}
