#pragma once
// The failure trap: runs numbered statements; a statement that fails is reported (or, in silent
// mode, ignored) and execution goes on with the next one. Work that was called off (Stopped) is
// no failure: it goes through the trap unreported. A stage with a trap of its own
// reports its failures under its own name; a failure in a procedure without a trap reaches the
// nearest caller's trap as a failure of the calling statement.

#include "failure.h"

#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

namespace tonalith {

// The qualified procedure names the error report shows, one literal per trapped procedure.
namespace Literal {
inline constexpr char PushButton1_Click[] = "in Tonalith2021/08/31.Form1.PushButton1_Click ";
inline constexpr char PushButton14_Click[] = "in Tonalith2021/08/31.Form1.PushButton14_Click ";
inline constexpr char PushButton2_Click[] = "in Tonalith2021/08/31.Form1.PushButton2_Click ";
inline constexpr char PushButton3_Click[] = "in Tonalith2021/08/31.Form1.PushButton3_Click ";
inline constexpr char PushButton4_Click[] = "in Tonalith2021/08/31.Form1.PushButton4_Click ";
inline constexpr char Form_Load[] = "in Tonalith2021/08/31.Form1.Form_Load ";
inline constexpr char PushButton5_Click[] = "in Tonalith2021/08/31.Form1.PushButton5_Click ";
inline constexpr char PushButton6_Click[] = "in Tonalith2021/08/31.Form1.PushButton6_Click ";
inline constexpr char PushButton7_Click[] = "in Tonalith2021/08/31.Form1.PushButton7_Click ";
inline constexpr char PushButton8_Click[] = "in Tonalith2021/08/31.Form1.PushButton8_Click ";
inline constexpr char PushButton9_Click[] = "in Tonalith2021/08/31.Form1.PushButton9_Click ";
inline constexpr char Slider1_Change[] = "in Tonalith2021/08/31.Form1.Slider1_Change ";
inline constexpr char Slider2_Change[] = "in Tonalith2021/08/31.Form1.Slider2_Change ";
inline constexpr char GetSubDirectories2016[] = "in Brintle2021/08/31.AddFolder.GetSubDirectories2016 ";
inline constexpr char ReturnDocumentString[] = "in Tonalith2021/08/31.Excel1.ReturnDocumentString ";
inline constexpr char SaveToWAV[] = "in Tonalith2021/08/31.Speak.SaveToWAV ";
inline constexpr char CutTextFileFSO[] = "in Tonalith2021/08/31.Speak.CutTextFileFSO ";
inline constexpr char WAVToMP3[] = "in Tonalith2021/08/31.Speak.WAVToMP3 ";
}  // namespace Literal

inline constexpr char ErrorReportTitle[] = "Application Error";

// The text of the error report: description, "\r\n", the literal, "at line ", the number,
// "\r\r", and the support line.
QString ErrorReportText(const QString& description, const char* literal, int line);
// Shows the error report (exclamation icon, title "Application Error") and waits for it.
void ShowErrorReport(const QString& description, const char* literal, int line);
// The description of whatever is being thrown; call inside a catch block.
QString CurrentFailureDescription();

// A statement's number: a plain number, or an enumerator of the routine's own table of its
// statements (one enum per trapped routine, its values the numbers the error report shows).
template <typename Line>
concept StatementLine = std::is_integral_v<Line> || std::is_enum_v<Line>;

class Trap {
public:
    enum class Mode { Report, Silent };

    explicit Trap(const char* literal, Mode mode = Mode::Report) : m_literal(literal), m_mode(mode) {}

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    // Whether any statement has failed so far (reported or not).
    bool failed() const { return m_failed; }
    // The number of the statement being run, or of the last one run.
    int line() const { return m_line; }

    // Runs one numbered statement. Returns true when it completed, false when it failed
    // (the failure has then been reported or ignored).
    template <StatementLine Line, typename Statement>
    bool at(Line line, Statement&& statement) {
        m_line = static_cast<int>(line);
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (const Stopped&) {
            throw;
        } catch (...) {
            handle(CurrentFailureDescription());
            return false;
        }
    }

    // Same as at() for a statement that yields a value; the fallback stands in on failure.
    template <typename T, StatementLine Line, typename Statement>
    T value(Line line, T fallback, Statement&& statement) {
        T result = std::move(fallback);
        at(line, [&] { result = std::forward<Statement>(statement)(); });
        return result;
    }

private:
    void handle(const QString& description);

    const char* m_literal;
    Mode m_mode;
    int m_line = 0;
    bool m_failed = false;
};

}  // namespace tonalith
