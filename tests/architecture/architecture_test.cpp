// The program's shape, checked on its sources: a window includes another
// window's header only to construct it or to derive from it, so no dialog
// reaches back into the window that opened it; no window but the main one
// reaches the notebook as a whole; no function in src/ grows to 60 lines, no
// file past 600; and no thread is started but through QtConcurrent.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <vector>

namespace {

constexpr int function_line_limit = 60;   // every function stays below it
constexpr int file_line_limit = 600;      // a file a reader can hold

QString source_root() { return QStringLiteral(PELIO_SOURCE_DIR "/src/"); }

QString read_text(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList source_files()
{
    QStringList files;
    QDirIterator it(source_root(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(source_root()).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool starts_line(const QString& text, qsizetype i)
{
    while (i > 0 && (text.at(i - 1) == QLatin1Char(' ') || text.at(i - 1) == QLatin1Char('\t')))
        --i;
    return i == 0 || text.at(i - 1) == QLatin1Char('\n');
}

// Preprocessor lines, comments and string and character literals become
// spaces, line breaks stay: braces inside them open no block, and line
// numbers keep their meaning.
QString code_only(const QString& text)
{
    QString out = text;
    enum { code, to_line_end, block_comment, string, character } state = code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        if (state == code) {
            if ((c == QLatin1Char('/') && next == QLatin1Char('/')) || (c == QLatin1Char('#') && starts_line(out, i)))
                state = to_line_end;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = block_comment;
            else if (c == QLatin1Char('"'))
                state = string;
            else if (c == QLatin1Char('\''))
                state = character;
        } else if (state == to_line_end && c == QLatin1Char('\n')) {
            state = code;
        } else if (state == block_comment && c == QLatin1Char('*') && next == QLatin1Char('/')) {
            out[i] = out[i + 1] = QLatin1Char(' ');
            ++i;
            state = code;
            continue;
        } else if ((state == string || state == character) && c == QLatin1Char('\\')) {
            out[i] = QLatin1Char(' ');
            if (i + 1 < out.size() && out.at(i + 1) != QLatin1Char('\n'))
                out[++i] = QLatin1Char(' ');
            continue;
        } else if ((state == string && c == QLatin1Char('"')) || (state == character && c == QLatin1Char('\''))) {
            state = code;
            continue;
        }
        if (state != code && c != QLatin1Char('\n'))
            out[i] = QLatin1Char(' ');
    }
    return out;
}

struct function_span {
    QString head;   // the signature, on one line
    int first_line = 0;
    int last_line = 0;
    int lines() const { return last_line - first_line + 1; }
};

// Function bodies at namespace or class level, from the first line of their
// signature to their closing brace; lambdas and local classes count towards
// the function that holds them.
std::vector<function_span> functions_in(const QString& text)
{
    static const QRegularExpression scope(
        QStringLiteral("^((public|protected|private)\\s*:\\s*)*(namespace\\b|extern\\b|(template\\s*<.*>\\s*)?(class|struct|union)\\b[^(]*$)"));
    static const QRegularExpression not_a_function(QStringLiteral("^enum\\b|=[^=]*$"));
    const QString code = code_only(text);
    std::vector<int> line_of(size_t(code.size()) + 1, 1);
    for (qsizetype i = 0, line = 1; i < code.size(); ++i) {
        line_of[size_t(i)] = int(line);
        if (code.at(i) == QLatin1Char('\n'))
            ++line;
    }
    enum class block { scope, function, other };
    std::vector<block> open;
    std::vector<function_span> found;
    function_span current;
    qsizetype head_start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('{')) {
            const QString head = code.mid(head_start, i - head_start).simplified();
            if (!open.empty() && open.back() != block::scope) {
                open.push_back(block::other);
            } else if (head.contains(scope)) {
                open.push_back(block::scope);
            } else if (head.contains(QLatin1Char(')')) && !head.contains(not_a_function)) {
                open.push_back(block::function);
                qsizetype s = head_start;
                while (s < i && code.at(s).isSpace())
                    ++s;
                current = {head, line_of[size_t(s)], 0};
            } else {
                open.push_back(block::other);
            }
        } else if (c == QLatin1Char('}') && !open.empty()) {
            if (open.back() == block::function) {
                current.last_line = line_of[size_t(i)];
                found.push_back(current);
            }
            open.pop_back();
        }
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            head_start = i + 1;
    }
    return found;
}

// A window: a class derived from QDialog or QMainWindow, or from another window.
struct window_class {
    QString name;
    QString header;   // relative to src/
};

std::vector<window_class> windows_in(const QStringList& files)
{
    std::vector<window_class> windows;
    QStringList bases = {QStringLiteral("QDialog"), QStringLiteral("QMainWindow")};
    // A window derived from another is found once its base is known.
    for (bool more = true; more;) {
        more = false;
        for (const QString& f : files) {
            if (!f.endsWith(QLatin1String(".h")))
                continue;
            const QRegularExpression derived(QStringLiteral("\\bclass\\s+(\\w+)\\s*:\\s*public\\s+(%1)\\b")
                                                 .arg(bases.join(QLatin1Char('|'))));
            auto it = derived.globalMatch(code_only(read_text(source_root() + f)));
            while (it.hasNext()) {
                const QString name = it.next().captured(1);
                if (bases.contains(name))
                    continue;
                bases << name;
                windows.push_back({name, f});
                more = true;
            }
        }
    }
    return windows;
}

// Whether code constructs the class or derives from it.
bool constructs_or_derives(const QString& code, const QString& name)
{
    const QRegularExpression use(QStringLiteral("make_unique<%1>|\\bnew\\s+%1\\b|\\b%1\\s+\\w+\\s*[({;]|"
                                                "\\b%1\\s*\\(\\s*this\\b|public\\s+%1\\b")
                                     .arg(name));
    return code.contains(use);
}

// Where a window reaches the whole notebook: a call of the process-wide
// shared(), or the state or the notebook object taken by reference or
// pointer. Members and declarations named shared (a cache's own) are not calls.
QStringList whole_state_uses(const QString& text)
{
    static const QRegularExpression call(QStringLiteral("\\bshared\\s*\\(\\s*\\)"));
    static const QRegularExpression before_member(QStringLiteral("(::|\\.|->|[&*]|\\b(?!return\\b)[A-Za-z_]\\w*)\\s*$"));
    static const QRegularExpression whole(
        QStringLiteral("\\b(shared_state|notebook)\\b\\s*(const\\s*)?(&(?!&)|\\*)"));
    const QString code = code_only(text);
    QStringList found;
    auto line_at = [&](qsizetype at) { return int(code.left(at).count(QLatin1Char('\n'))) + 1; };
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!code.left(m.capturedStart()).contains(before_member))
            found << QStringLiteral("line %1: shared()").arg(line_at(m.capturedStart()));
    }
    for (auto it = whole.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found << QStringLiteral("line %1: %2").arg(line_at(m.capturedStart())).arg(m.captured(0).simplified());
    }
    return found;
}

// The main window's own files: it owns the notebook.
bool owns_the_notebook(const QString& file)
{
    return file.startsWith(QLatin1String("main_window/main_form"));
}

// Work leaves the window's thread one way only, through QtConcurrent: the
// lines of code that start a thread by any other means.
QList<int> hand_made_threads_in(const QString& text)
{
    static const QRegularExpression start(
        QStringLiteral("\\bstd\\s*::\\s*(thread|jthread|async)\\b|\\bQThread\\s*::\\s*create\\b"));
    const QString code = code_only(text);
    QList<int> lines;
    auto it = start.globalMatch(code);
    while (it.hasNext())
        lines << int(code.left(it.next().capturedStart()).count(QLatin1Char('\n'))) + 1;
    return lines;
}

// Objects are owned and handed down, never reached through the process: the
// lines that declare, define or call a shared() accessor, free or a class's
// own. A member call on an object (x.shared(), p->shared()) reaches no process-wide one.
QList<int> process_wide_accessors_in(const QString& text)
{
    static const QRegularExpression accessor(QStringLiteral("(\\.|->)?\\s*\\bshared\\s*\\(\\s*\\)"));
    const QString code = code_only(text);
    QList<int> lines;
    for (auto it = accessor.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty())
            lines << int(code.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
    }
    return lines;
}

} // namespace

class architecture_test : public QObject {
    Q_OBJECT
private slots:
    void the_scanner_measures_each_function_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("plain functions") << "int f()\n{\n    return 1;\n}\nvoid g() {}\n" << QList<int>{4, 1};
        QTest::newRow("a lambda and braces in literals count for the function")
            << "void f()\n{\n    auto l = [] { return '{'; };\n    const char* s = \"}}\";\n}\n" << QList<int>{5};
        QTest::newRow("namespaces and classes hold functions")
            << "#include <x>\nnamespace a {\nstruct s {\n    int f() const\n    {\n        return 1;\n    }\n};\n}\n"
            << QList<int>{4};
        QTest::newRow("initializers, enums and comments are no functions")
            << "const int t[] = {1, 2};\nenum class e { x };\n// void f() {\n/* } */ int g(int a) { return a; }\n"
            << QList<int>{1};
    }
    void the_scanner_measures_each_function()
    {
        QFETCH(QString, code);
        QFETCH(QList<int>, lengths);
        QList<int> measured;
        for (const function_span& s : functions_in(code))
            measured << s.lines();
        QCOMPARE(measured, lengths);
    }

    void the_whole_state_check_finds_each_use_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("uses");
        QTest::newRow("a dialog taking the state")
            << "F_x::F_x(QWidget* o, shared_state& s) : s_(s) {}\nvoid f(const shared_state &s);\n"
            << QStringList{QStringLiteral("line 1: shared_state&"), QStringLiteral("line 2: shared_state &")};
        QTest::newRow("calls of shared()")
            << "void f()\n{\n    g(shared().app_dir);\n    return shared();\n}\n"
            << QStringList{QStringLiteral("line 3: shared()"), QStringLiteral("line 4: shared()")};
        QTest::newRow("the notebook by reference or pointer")
            << "void f(const store::notebook& n, notebook* p);\n"
            << QStringList{QStringLiteral("line 1: notebook&"), QStringLiteral("line 1: notebook*")};
        QTest::newRow("a cache's own shared(), values and comments are no uses")
            << "static cache& shared();\nx = cache::shared();\ny = c.shared();\n// shared()\n"
               "QString s = \"shared_state&\";\nbool b = notebook && ok;\nstore::notebook_report r;\n"
            << QStringList{};
    }
    void the_whole_state_check_finds_each_use()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, uses);
        QCOMPARE(whole_state_uses(code), uses);
    }

    void no_window_but_the_main_one_reaches_the_whole_notebook()
    {
        QStringList wrong;
        int checked = 0;
        for (const QString& f : source_files()) {
            if (f.startsWith(QLatin1String("store/")) || owns_the_notebook(f))
                continue;
            ++checked;
            for (const QString& use : whole_state_uses(read_text(source_root() + f)))
                wrong << f + QLatin1Char(' ') + use;
        }
        QVERIFY2(checked > 50, "hardly any window source was found");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    void no_function_in_src_reaches_60_lines()
    {
        QStringList long_ones;
        int functions = 0;
        for (const QString& f : source_files())
            for (const function_span& s : functions_in(read_text(source_root() + f))) {
                ++functions;
                if (s.lines() >= function_line_limit)
                    long_ones << QStringLiteral("%1:%2 %3 lines: %4").arg(f).arg(s.first_line).arg(s.lines()).arg(s.head);
            }
        QVERIFY2(functions > 100, "the scanner found hardly any function in src/");
        QVERIFY2(long_ones.isEmpty(), qPrintable(long_ones.join(QLatin1Char('\n'))));
    }

    void a_window_includes_another_windows_header_only_to_construct_it()
    {
        const QStringList files = source_files();
        const std::vector<window_class> windows = windows_in(files);
        QVERIFY2(windows.size() >= 10, "the main window and its nine dialogs");
        QStringList wrong;
        for (const QString& f : files) {
            const QString text = read_text(source_root() + f);
            const QString code = code_only(text);
            const QString own_base = QFileInfo(f).path() + QLatin1Char('/') + QFileInfo(f).completeBaseName();
            for (const window_class& w : windows) {
                const bool own = QFileInfo(w.header).path() + QLatin1Char('/') + QFileInfo(w.header).completeBaseName() == own_base;
                if (own || !text.contains(QStringLiteral("#include \"%1\"").arg(w.header)))
                    continue;
                if (!constructs_or_derives(code, w.name))
                    wrong << QStringLiteral("%1 includes %2 without constructing %3").arg(f, w.header, w.name);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    void the_check_finds_each_hand_made_thread_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("std::thread") << "void f()\n{\n    std::thread t([] {});\n}\n" << QList<int>{3};
        QTest::newRow("std::async and std::jthread")
            << "auto a = std::async(std::launch::async, g);\nstd::jthread j(g);\n" << QList<int>{1, 2};
        QTest::newRow("QThread::create") << "\nQThread* t = QThread::create([] {});\n" << QList<int>{2};
        QTest::newRow("QtConcurrent, comments and texts start none")
            << "#include <thread>\n// std::thread\nauto f = QtConcurrent::run(g);\nconst char* s = \"QThread::create\";\n"
            << QList<int>{};
    }
    void the_check_finds_each_hand_made_thread()
    {
        QFETCH(QString, code);
        QFETCH(QList<int>, lines);
        QCOMPARE(hand_made_threads_in(code), lines);
    }

    void src_runs_background_work_only_through_qtconcurrent()
    {
        QStringList found;
        for (const QString& f : source_files())
            for (int line : hand_made_threads_in(read_text(source_root() + f)))
                found << QStringLiteral("%1:%2 starts a thread by hand").arg(f).arg(line);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void the_check_finds_each_process_wide_accessor_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("a free accessor, declared and called")
            << "shared_state& shared();\nvoid f() { shared().memo_total = 1; }\n" << QList<int>{1, 2};
        QTest::newRow("a class's own, declared, defined and called")
            << "class cache {\n    static cache& shared();\n};\ncache& cache::shared() { static cache c; return c; }\n"
               "int n = pictures::cache :: shared ( ).size();\n"
            << QList<int>{2, 4, 5};
        QTest::newRow("member calls, comments, texts and other names are none")
            << "y = c.shared();\nz = p->shared();\n// shared()\nconst char* s = \"::shared()\";\nbool shared_ok();\n"
               "x = unshared();\n"
            << QList<int>{};
    }
    void the_check_finds_each_process_wide_accessor()
    {
        QFETCH(QString, code);
        QFETCH(QList<int>, lines);
        QCOMPARE(process_wide_accessors_in(code), lines);
    }

    void nothing_in_src_is_reached_through_a_process_wide_accessor()
    {
        QStringList found;
        for (const QString& f : source_files())
            for (int line : process_wide_accessors_in(read_text(source_root() + f)))
                found << QStringLiteral("%1:%2 has a shared() accessor").arg(f).arg(line);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void no_source_file_in_src_grows_past_600_lines()
    {
        QStringList found;
        for (const QString& f : source_files()) {
            const qsizetype lines = read_text(source_root() + f).count(QLatin1Char('\n'));
            if (lines > file_line_limit)
                found << QStringLiteral("%1 has %2 lines").arg(f).arg(lines);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(architecture_test)
#include "architecture_test.moc"
