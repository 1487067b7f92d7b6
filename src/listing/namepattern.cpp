#include "listing/namepattern.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {
// The most memory the compiled matcher's stack may grow to on one name: deep enough for
// the nested repeats of a long path, bounded so that a pattern cannot take the machine.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMost = 8 * 1024 * 1024;

QString PcreMessage(int code)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    return length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length)
                      : QStringLiteral("error %1").arg(code);
}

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

// A compiled regular expression and what one thread needs to run it. PCRE2 is used as it
// is (not through QRegularExpression) because its answer tells a name that does not match
// from a match the matcher gave up on (its limits on backtracking and memory).
struct NamePattern::Compiled {
    pcre2_code *code = nullptr;
    pcre2_match_data *data = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *stack = nullptr;

    ~Compiled()
    {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

NamePattern::NamePattern(const QString &pattern, bool regex) : m_regex(regex)
{
    if (regex) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        auto compiled = std::make_unique<Compiled>();
        compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                       PCRE2_UTF | PCRE2_CASELESS, &error, &offset, nullptr);
        if (!compiled->code) {
            m_problem = QStringLiteral("the regular expression is wrong at %1: %2").arg(offset).arg(PcreMessage(error));
            return;
        }
        compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
        compiled->context = pcre2_match_context_create(nullptr);
        // Without the compiler for this machine the interpreter matches, with the same limits.
        if (pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0) {
            compiled->stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMost, nullptr);
            pcre2_jit_stack_assign(compiled->context, nullptr, compiled->stack);
        }
        if (!compiled->data || !compiled->context)
            m_problem = QStringLiteral("the regular expression cannot be prepared: out of memory");
        else
            m_compiled = std::move(compiled);
        return;
    }
    m_folded.reserve(pattern.size());
    for (const QChar c : pattern)
        m_folded += Folded(c);
    m_wholeName = m_folded.contains(QLatin1Char('/'));
}

NamePattern::~NamePattern() = default;

QString NamePattern::Problem() const
{
    return m_problem;
}

NameMatch NamePattern::Match(const QString &storedName) const
{
    if (m_regex) {
        if (!m_compiled)
            return NameMatch::No;
        const int result = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR16>(storedName.utf16()),
                                       PCRE2_SIZE(storedName.size()), 0, 0, m_compiled->data, m_compiled->context);
        if (result >= 0)
            return NameMatch::Yes;
        if (result == PCRE2_ERROR_NOMATCH)
            return NameMatch::No;
        switch (result) {
        case PCRE2_ERROR_MATCHLIMIT:
            m_gaveUpReason = QStringLiteral("it takes more steps of backtracking than the matcher allows");
            break;
        case PCRE2_ERROR_DEPTHLIMIT:
        case PCRE2_ERROR_HEAPLIMIT:
        case PCRE2_ERROR_JIT_STACKLIMIT:
        case PCRE2_ERROR_NOMEMORY:
            m_gaveUpReason = QStringLiteral("it takes more memory than the matcher allows");
            break;
        default:
            m_gaveUpReason = PcreMessage(result);
            break;
        }
        return NameMatch::GaveUp;
    }
    const QStringView whole = WithoutTrailingSeparators(storedName);
    const QStringView name = m_wholeName ? whole : LastPart(whole);
    if (WildcardMatches(m_folded, name))
        return NameMatch::Yes;
    // DOS: "NAME.*" takes "NAME" too.
    const QStringView pattern(m_folded);
    return pattern.endsWith(QLatin1String(".*")) && !LastPart(name).contains(QLatin1Char('.'))
                   && WildcardMatches(pattern.chopped(2), name)
               ? NameMatch::Yes
               : NameMatch::No;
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
