// The program's shape, checked on its sources: a window includes another
// window's header only to construct it or to derive from it, so no dialog
// reaches back into the window that opened it; no window but the main one
// reaches the notebook as a whole; no function in src/ grows to 60 lines, no
// file past 600; no files nor folders include each other; no thread is
// started but through QtConcurrent; and no function is there for the tests
// alone but the seams they drive the program through.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <map>
#include <set>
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

// Where the owner of the notebook reaches its whole tables rather than the
// notebook's narrow views and operations: the state named at all (a const
// view too), or a call of the tables' accessors.
QStringList whole_tables_in(const QString& text)
{
    static const QRegularExpression use(QStringLiteral("\\bshared_state\\b|\\btables(_for_fixtures)?\\s*\\("));
    const QString code = code_only(text);
    QStringList found;
    auto line_at = [&](qsizetype at) { return int(code.left(at).count(QLatin1Char('\n'))) + 1; };
    for (auto it = use.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found << QStringLiteral("line %1: %2").arg(line_at(m.capturedStart())).arg(m.captured(0).remove(QLatin1Char(' ')));
    }
    return found;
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

// A source's quoted includes that name a file among `files`, written from
// src/ or from the including file's folder.
QStringList includes_in(const QString& file, const QString& text, const QSet<QString>& files)
{
    static const QRegularExpression include(QStringLiteral("^[ \\t]*#[ \\t]*include[ \\t]+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    const QString folder = file.contains(QLatin1Char('/')) ? file.left(file.lastIndexOf(QLatin1Char('/')) + 1)
                                                           : QString();
    QStringList out;
    for (auto it = include.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        for (const QString& candidate : {QDir::cleanPath(folder + name), QDir::cleanPath(name)})
            if (files.contains(candidate)) {
                out << candidate;
                break;
            }
    }
    return out;
}

QString unit_of(const QString& file) { return file.left(file.lastIndexOf(QLatin1Char('.'))); }
QString folder_of(const QString& file) { return file.left(file.lastIndexOf(QLatin1Char('/'))); }

using graph = std::map<QString, std::set<QString>>;
using source_texts = QMap<QString, QString>;   // path under src/ -> text

// Edges between units (a header and its source are one) and between folders.
std::pair<graph, graph> include_graphs(const source_texts& sources)
{
    const QSet<QString> files(sources.keyBegin(), sources.keyEnd());
    graph units, folders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        for (const QString& included : includes_in(it.key(), it.value(), files)) {
            if (unit_of(included) != unit_of(it.key()))
                units[unit_of(it.key())].insert(unit_of(included));
            if (folder_of(included) != folder_of(it.key()))
                folders[folder_of(it.key())].insert(folder_of(included));
        }
    return {units, folders};
}

// The strongly connected parts of more than one node, each sorted and joined.
QStringList cycles_in(const graph& g)
{
    std::map<QString, int> index, low;
    std::vector<QString> stack;
    std::set<QString> on_stack;
    QStringList found;
    int next = 0;
    std::function<void(const QString&)> visit = [&](const QString& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        on_stack.insert(v);
        const auto edges = g.find(v);
        if (edges != g.end())
            for (const QString& w : edges->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (on_stack.count(w)) {
                    low[v] = std::min(low[v], index[w]);
                }
            }
        if (low[v] != index[v])
            return;
        QStringList part;
        QString w;
        do {
            w = stack.back();
            stack.pop_back();
            on_stack.erase(w);
            part << w;
        } while (w != v);
        if (part.size() > 1) {
            part.sort();
            found << part.join(QStringLiteral(", "));
        }
    };
    for (const auto& [v, edges] : g)
        if (!index.count(v))
            visit(v);
    found.sort();
    return found;
}

// Functions a header declares without defining them: not overrides, not Qt's
// signals (moc defines those), not macros. One declaration a line.
QStringList declared_functions(const QString& header)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*(?!return\\b|else\\b|throw\\b|delete\\b|case\\b)[\\w:<>,*&~]+[\\w:<>,*& ~]*?[\\s*&]\\b(\\w+)\\s*\\([^;{}]*\\)\\s*(const)?\\s*(noexcept)?\\s*;\\s*$"));
    static const QRegularExpression access(QStringLiteral("^\\s*(public|protected|private|signals|Q_SIGNALS)\\b[^:]*:"));
    static const QRegularExpression macro(QStringLiteral("^(Q_[A-Z_]+|[A-Z_0-9]+)$"));
    QStringList out;
    bool in_signals = false;
    for (const QString& line : code_only(header).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch a = access.match(line);
        if (a.hasMatch())
            in_signals = a.captured(1) == QLatin1String("signals") || a.captured(1) == QLatin1String("Q_SIGNALS");
        const QRegularExpressionMatch m = declaration.match(line);
        if (in_signals || !m.hasMatch() || line.contains(QLatin1String("override")))
            continue;
        const QString name = m.captured(1);
        if (!name.contains(macro) && name != QLatin1String("operator") && !out.contains(name))
            out << name;
    }
    return out;
}

// Where code names `name` other than to declare it or to define it: on a
// definition's first line (at the line's start, not ending in ';') only what
// stands inside its parentheses counts.
int uses_in(const QString& code, const QString& name)
{
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(name));
    const QRegularExpression declaration(
        QStringLiteral("^\\s*(?!return\\b|else\\b|throw\\b|delete\\b|case\\b)[\\w:<>,*&~]+[\\w:<>,*& ~]*?[\\s*&]\\b%1\\s*\\([^;{}]*\\)\\s*(const)?\\s*(noexcept)?\\s*;\\s*$")
            .arg(name));
    int uses = 0;
    for (QString line : code.split(QLatin1Char('\n'))) {
        if (!line.contains(word) || line.contains(declaration))
            continue;
        if (!line.isEmpty() && !line.at(0).isSpace() && !line.trimmed().endsWith(QLatin1Char(';')) &&
            line.contains(QLatin1Char('(')))
            line = line.mid(line.indexOf(QLatin1Char('(')) + 1);
        uses += int(line.count(word));
    }
    return uses;
}

// Declared in a header of src/ and named nowhere in src/ but there and where
// it is defined: code that only the tests or the tools call.
QStringList unused_in_program(const source_texts& sources)
{
    source_texts code;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        code.insert(it.key(), code_only(it.value()));
    QStringList found;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String(".h")))
            continue;
        for (const QString& name : declared_functions(it.value())) {
            int uses = 0;
            for (auto c = code.cbegin(); c != code.cend() && uses == 0; ++c)
                uses += uses_in(c.value(), name);
            if (uses == 0)
                found << it.key() + QLatin1Char(' ') + name;
        }
    }
    return found;
}

// The seams through which tests drive the program, and what they read back of
// it, are the tests' only doors in; each is named here with why.
const QStringList test_doors = {
    // message boxes, the desktop's open and the beep, answered and recorded
    "app/platform.h answer_messages_with", "app/platform.h answer_open_with", "app/platform.h beeps",
    "app/platform.h opened_documents", "app/platform.h shown_messages",
    // the clock of backup days, the decoder, a stop between a trash operation's steps
    "store/files/backups.h set_file_clock", "pictures/picture_loader.h set_default_decode",
    "store/trash/trash.h set_trash_step_hook",
    // a fresh run within one test process
    "store/files/file_guard.h forget_all", "store/pictures/picker.h reset_picker_run",
    // background work waited for, and what it kept
    "store/table/index_table.h wait_for_index_prefetch", "store/table/index_table.h kept_index_bytes",
    "import/thumbnail_strip.h loading", "import/f_torikomi.h pictures_gathered",
    // the search's parts, checked one by one against a plain reference
    "store/search/search.h start_search", "store/search/search.h test_memo", "store/search/search.h run_to_end",
    "store/search/search_fold.h fold_cp932", "store/search/search_keyword.h found_in_cp932",
    "store/search/search_keyword.h found_in",
    "store/search/byte_filter.h may_hold",
    // sizes and counts the windows' tests compare with the layout
    "layout/geometry.h main_picture_area_width", "main_window/main_form.h shown_picture_size",
    // the whole tables read, and notebooks in states no operation makes quickly
    // (29999 memos, full category lists)
    "store/book/notebook.h tables", "store/book/notebook.h tables_for_fixtures",
    "store/pictures/missing_pictures.h missing_pictures",
    // the album's own files and the printed memo as a PDF, read back by other programs
    "export/album_folder.h is_album_entry", "export/memo_document.h print_to_pdf",
};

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

    void the_whole_tables_check_finds_each_use_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("uses");
        QTest::newRow("the state, const or not")
            << "void f(shared_state& s);\nconst shared_state& s = book_.tables();\n"
            << QStringList{QStringLiteral("line 1: shared_state"), QStringLiteral("line 2: shared_state"),
                           QStringLiteral("line 2: tables(")};
        QTest::newRow("the fixtures' way in")
            << "book_.tables_for_fixtures().memo_total = 1;\n" << QStringList{QStringLiteral("line 1: tables_for_fixtures(")};
        QTest::newRow("narrow views, comments and strings are no uses")
            << "const int n = book_.memo_total();\nx = book_.category_names(1);\n// shared_state& s\n"
               "QString t = \"tables()\";\nstore::notebook_report r;\n"
            << QStringList{};
    }
    void the_whole_tables_check_finds_each_use()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, uses);
        QCOMPARE(whole_tables_in(code), uses);
    }

    // The main window reads its notebook through the notebook's narrow views
    // and changes it only through its operations; nothing in src/ takes the
    // fixtures' way in.
    void the_main_window_uses_the_notebook_only_through_its_views_and_operations()
    {
        QStringList wrong;
        int owners = 0;
        for (const QString& f : source_files()) {
            if (f.startsWith(QLatin1String("store/book/")))
                continue;
            QStringList uses = whole_tables_in(read_text(source_root() + f));
            if (owns_the_notebook(f))
                ++owners;
            else
                uses = uses.filter(QStringLiteral("tables_for_fixtures"));
            for (const QString& use : uses)
                wrong << f + QLatin1Char(' ') + use;
        }
        QVERIFY2(owners >= 5, "the main window's files were not found");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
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

    void the_cycle_check_finds_each_cycle_data()
    {
        QTest::addColumn<source_texts>("sources");
        QTest::addColumn<QStringList>("unit_cycles");
        QTest::addColumn<QStringList>("folder_cycles");
        const auto inc = [](const char* name) { return QStringLiteral("#include \"%1\"\n").arg(QLatin1String(name)); };
        QTest::newRow("a header and its source are one unit")
            << source_texts{{"s/a.h", inc("s/b.h")}, {"s/b.h", ""}, {"s/b.cpp", inc("a.h")}}
            << QStringList{"s/a, s/b"} << QStringList();
        QTest::newRow("a chain is no cycle")
            << source_texts{{"s/a.cpp", inc("s/b.h")}, {"s/b.h", ""}, {"s/b.cpp", inc("c.h")}, {"s/c.h", ""}}
            << QStringList() << QStringList();
        QTest::newRow("two folders that lean on each other")
            << source_texts{{"x/a.cpp", inc("y/b.h")}, {"y/b.h", ""}, {"y/c.cpp", inc("x/d.h")}, {"x/d.h", ""}}
            << QStringList() << QStringList{"x, y"};
        QTest::newRow("system and unknown includes are no edges")
            << source_texts{{"s/a.h", "#include <s/b.h>\n#include \"other/b.h\"\n"}, {"s/b.h", inc("a.h")}}
            << QStringList() << QStringList();
    }

    void the_cycle_check_finds_each_cycle()
    {
        QFETCH(source_texts, sources);
        const auto [units, folders] = include_graphs(sources);
        QTEST(cycles_in(units), "unit_cycles");
        QTEST(cycles_in(folders), "folder_cycles");
    }

    void no_include_cycle_between_files_or_folders_in_src()
    {
        source_texts sources;
        for (const QString& f : source_files())
            sources.insert(f, read_text(source_root() + f));
        const auto [units, folders] = include_graphs(sources);
        const QStringList unit_cycles = cycles_in(units);
        const QStringList folder_cycles = cycles_in(folders);
        QVERIFY2(unit_cycles.isEmpty(), qPrintable(QStringLiteral("files that include each other: ") +
                                                   unit_cycles.join(QStringLiteral("; "))));
        QVERIFY2(folder_cycles.isEmpty(), qPrintable(QStringLiteral("folders that include each other: ") +
                                                     folder_cycles.join(QStringLiteral("; "))));
    }

    void the_test_only_check_finds_each_unused_function_data()
    {
        QTest::addColumn<source_texts>("sources");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("declared, defined, never called")
            << source_texts{{"a/x.h", "int helper(int n);\nvoid used();\n"},
                            {"a/x.cpp", "int helper(int n)\n{\n    return n;\n}\nvoid used() {}\n"},
                            {"b/y.cpp", "void f()\n{\n    used();\n}\n"}}
            << QStringList{"a/x.h helper"};
        QTest::newRow("called by a definition's own body, or in its parentheses")
            << source_texts{{"a/x.h", "int one();\nint two(int n = one());\n"},
                            {"a/x.cpp", "int one() { return 1; }\nint two(int n) { return n + one(); }\n"},
                            {"b/y.cpp", "int z = two();\n"}}
            << QStringList();
        QTest::newRow("overrides, signals, macros and comments are not looked at")
            << source_texts{{"a/w.h", "class w {\n    void paintEvent(QPaintEvent* e) override;\nsignals:\n"
                                      "    void done(int n);\npublic:\n    void f();\n};\nQ_DECLARE_METATYPE(w);\n"},
                            {"a/w.cpp", "// f();\nvoid w::f() {}\n"}}
            << QStringList{"a/w.h f"};
    }

    void the_test_only_check_finds_each_unused_function()
    {
        QFETCH(source_texts, sources);
        QTEST(unused_in_program(sources), "found");
    }

    void no_code_in_src_is_there_only_for_the_tests()
    {
        source_texts sources;
        for (const QString& f : source_files())
            sources.insert(f, read_text(source_root() + f));
        QStringList found;
        for (const QString& f : unused_in_program(sources))
            if (!test_doors.contains(f))
                found << f;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("declared in src/ and called only from outside it:\n") +
                                             found.join(QLatin1Char('\n'))));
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
