#pragma once
// Japanese prose for generated notebooks: sentences of many shapes built from
// a vocabulary whose words are as unevenly used as in real notes (a few very
// common, most rare: place names, shop and people's names, camera models), so
// that a search meets text the way it meets a user's memos.

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

class prose_writer {
public:
    explicit prose_writer(std::uint64_t seed);

    // Words written from here on belong to the next memo (for the keywords).
    void start_memo();
    // The text of one memo: text_kb < 0 gives a realistic length (a sixth of
    // the memos empty, most a few lines, a few up to 8 KB), otherwise about
    // text_kb KB of code page 932 text.
    QString memo_text(int text_kb);
    // A short picture title; now and then it names a place or a person.
    QString picture_title();

    struct keyword {
        QString kind;   // ja-1%, ja-none, ascii-1%, ascii-none
        QString word;   // as a user would type it
        int memos;      // memos whose words hold it
    };
    // Keywords drawn from the words written: a Japanese and an ASCII word in
    // about one memo in a hundred, and a word of each kind that no memo holds.
    std::vector<keyword> keywords(int memo_count);

private:
    struct word_class {
        std::function<QString()> make;
        std::vector<QString> words;
        std::vector<int> memos;        // memos that hold each word
        std::vector<int> last_memo;    // the last memo that did
    };

    std::uint64_t next();
    int below(int n);
    bool chance(int percent) { return below(100) < percent; }
    const QString& pick(const std::vector<QString>& list);
    // A rare word: a few are common, most are seldom used (about 1/rank).
    QString rare(word_class& c);

    QString place();
    QString person();
    QString shop();
    QString model();
    QString number_phrase();
    QString sentence();
    QString half_width(const QString& katakana) const;

    std::uint64_t state_;
    int memo_ = 0;
    word_class places_;
    word_class names_;
    word_class shops_;
    word_class models_;
};
