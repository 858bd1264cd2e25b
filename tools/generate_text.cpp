/*
 * Produces Japanese memo prose, picture titles and search keywords from a seeded pseudo-random
 * stream. The same seed and the same order of calls always give the same text, because every
 * choice comes from next(). The constructor fills four generated vocabularies: place names, kana
 * names, shops and model codes. Sentence templates mix uniform picks from the fixed lists with
 * rank-skewed rare() draws from those vocabularies. Each rare() draw is credited to the current
 * memo, which start_memo() advances, so keywords() should run after the last memo is written and
 * reads those per-word memo counts.
 */
#include "generate_text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Splitting on ASCII spaces and skipping empty parts means the space at each join of the
// concatenated literals yields no empty word.
QStringList words(const char* spaced) { return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

std::vector<QString> list(const char* spaced)
{
    const QStringList w = words(spaced);
    return std::vector<QString>(w.begin(), w.end());
}

const std::vector<QString> times = list(
    "今朝 朝早く 午前中 昼前 昼過ぎ 午後 夕方 日が暮れてから 夜 今日は 昨日 一昨日 先週 先月 去年の今頃 "
    "休みの日 日曜日 土曜日の午後 連休中 年末 正月 お盆 春休み 夏休み 雨上がり 出張のついでに");
const std::vector<QString> people = list(
    "妻 夫 子供たち 娘 息子 父 母 祖母 祖父 兄 姉 弟 妹 孫 友人 同僚 近所の人 先生 写真仲間 叔母 義父 家族全員");
const std::vector<QString> nouns = list(
    "写真 天気 空 雲 夕日 朝日 花 木 桜 紅葉 雪 雨 風 景色 道 山 川 海 池 森 畑 田んぼ 港 橋 坂 城 神社 お寺 "
    "公園 駅 電車 バス 車 自転車 家 庭 部屋 窓 屋根 店 料理 昼ご飯 夕食 お弁当 お茶 ケーキ 団子 果物 野菜 "
    "犬 猫 鳥 魚 虫 蝶 鳩 鴨 カメラ レンズ 三脚 電池 メモリーカード パソコン プリンター アルバム 記念写真 "
    "誕生日 運動会 祭り 花火 温泉 旅館 博物館 美術館 図書館 学校 病院 市役所 商店街 駐車場 展望台 並木道 "
    "水族館 動物園 植物園 遊園地 牧場 滝 湖 灯台 砂浜 石垣 鳥居 参道 屋台 行列 人出 青空 星空 月 虹 霧 氷");
const std::vector<QString> loanwords = list(
    "シャッター フラッシュ ズーム ピント ホワイトバランス モード ファイル フォルダ データ バッテリー ストラップ "
    "カフェ レストラン ホテル スーパー コンビニ デパート イベント コンサート マラソン サッカー テニス ゴルフ "
    "キャンプ ハイキング ドライブ ピクニック バーベキュー パン チーズ アイスクリーム ソフトクリーム ビール "
    "ワイン ケーブルカー ロープウェイ フェリー タクシー ベンチ テント ランチ ディナー セール スケッチ");
const std::vector<QString> adjectives = list(
    "きれいな 美しい 大きな 小さな 赤い 青い 白い 黄色い 暖かい 寒い 暑い 涼しい 楽しい 懐かしい 珍しい "
    "静かな にぎやかな 古い 新しい 明るい 暗い 見事な 立派な 素朴な 可愛い 眩しい 穏やかな");
const std::vector<QString> states = list(
    "きれいだった 見事だった 混んでいた 空いていた 咲き始めていた 満開だった 散り始めていた 少し寂しかった "
    "思ったより広かった 懐かしかった 美味しかった 高かった 安かった 静かだった 楽しかった 寒かった 暑かった "
    "風が強かった 霧で真っ白だった 予想以上だった いまひとつだった");
const std::vector<QString> went = list("行った 出かけた 寄った 向かった 足を延ばした 散歩した 戻った");
const std::vector<QString> did = list(
    "撮った 見た 食べた 買った 探した 見つけた 選んだ 撮影した 整理した 印刷した 送った 眺めた 描いた "
    "並べた 飾った 数えた 確かめた 試した 借りた 返した 直した 片付けた");
const std::vector<QString> adverbs = list(
    "とても 少し かなり 久しぶりに 初めて もう一度 やっと 結局 ちょうど ずっと たまたま 思い切って "
    "のんびり 急いで ゆっくり 何枚も 何度も");
const std::vector<QString> joins = list("そして それから しかし ところが でも ただ 次に あとで 帰りに 途中で その後");
// The plain full stop is listed five times among fifteen endings, so one drawn ending in three is
// "。".
const std::vector<QString> endings = list(
    "。 。 。 。 。 ！ ね。 よ。 と思う。 そうだ。 らしい。 かもしれない。 のが残念だった。 ことにした。 つもりだ。");
const std::vector<QString> ascii_words = list(
    "ISO JPEG RAW SD USB Wi-Fi GPS PC OK HDR RGB AF MF ND PL UV LED AC DC CD DVD mm cm km kg");
const std::vector<QString> counters = list("枚 本 人 匹 羽 回 軒 台 個 分 時間 日 km 円");
const std::vector<QString> quotes = list(
    "もう一回！ きれいだね また来よう お腹すいた 疲れた すごい！ 早く早く ここで撮って 寒いね 明日も来たい");
// Place names are made of two kanji and a kind; names and shops of kana.
const std::vector<QString> place_first = list(
    "北 南 東 西 上 下 大 小 高 中 新 古 長 若 青 赤 白 黒 金 銀 石 松 竹 梅 桜 杉 森 林 川 山 田 野 原 沢 谷 "
    "島 浜 岡 坂 水 月 日 星 花 鳥 鹿 熊 馬 亀 鶴 宮 寺 本 平 富 福 清 明 朝");
const std::vector<QString> place_second = list(
    "川 山 田 野 原 沢 谷 島 浜 岡 坂 井 崎 尾 瀬 見 根 倉 津 江 里 丘 戸 木 森 宮 沼 淵 浦 湊");
const std::vector<QString> place_kind = list(
    "町 村 寺 橋 川 山 公園 駅 神社 峠 湖 海岸 台 坂 城址 温泉 港 牧場 渓谷 高原");
const std::vector<QString> morae = list(
    "ア カ サ タ ナ ハ マ ヤ ラ ワ イ キ シ チ ニ ヒ ミ リ ウ ク ス ツ ヌ フ ム ユ ル エ ケ セ テ ネ ヘ メ レ "
    "オ コ ソ ト ノ ホ モ ロ ガ ギ グ ゲ ゴ ザ ジ ズ ゼ ダ デ ド バ ビ ブ ベ ボ パ ピ プ ペ ポ");
const std::vector<QString> shop_kind = list("店 亭 屋 堂 商店 食堂 珈琲店 ベーカリー");

// The constructor draws until each vocabulary holds this many distinct words, so each count must
// stay below the number of distinct strings its generator can make, or filling never ends.
constexpr int places_count = 20000;
constexpr int names_count = 15000;
constexpr int shops_count = 10000;
constexpr int models_count = 8000;

} // namespace

// The vocabularies are filled in the body in a fixed order and consume the stream, so reordering
// them changes every later word for the same seed.
prose_writer::prose_writer(std::uint64_t seed) : state_(seed ^ 0x5EEDF00DCAFEull)
{
    // Each vocabulary is made once, without repeats, in a fixed order.
    auto fill = [&](word_class& c, int count, std::function<QString()> make) {
        // The generator is kept because keywords() calls it again to make fresh words of the same
        // kind.
        c.make = std::move(make);
        std::set<QString> seen;
        // Repeated draws are discarded, so the loop may call the generator more than count times.
        while (int(c.words.size()) < count) {
            QString w = c.make();
            if (seen.insert(w).second)
                c.words.push_back(w);
        }
        // Counts start at zero, and last_memo starts at -1, which differs from every memo number,
        // so a word's first draw always counts.
        c.memos.assign(c.words.size(), 0);
        c.last_memo.assign(c.words.size(), -1);
    };
    // One entry from each of the three lists, for example 北 + 川 + 町 gives 北川町.
    fill(places_, places_count, [this] { return pick(place_first) + pick(place_second) + pick(place_kind); });
    auto kana = [this](int lo, int hi) {
        QString s;
        // n lies in [lo, hi]: for kana(2, 4), below(3) gives 0 to 2 and n gives 2 to 4.
        const int n = lo + below(hi - lo + 1);
        for (int i = 0; i < n; ++i) {
            s += pick(morae);
            // A mark is only added after an interior mora, never after the first or last: for n =
            // 4 it may follow i = 1 or i = 2, each time with a 12% chance, split evenly between ー
            // and ン.
            if (i > 0 && i + 1 < n && chance(12))
                s += (chance(50) ? QStringLiteral("ー") : QStringLiteral("ン"));
        }
        return s;
    };
    fill(names_, names_count, [kana] { return kana(2, 4); });
    fill(shops_, shops_count, [this, kana] { return kana(3, 5) + pick(shop_kind); });
    fill(models_, models_count, [this] {
        // Twenty letters; below(20) indexes 0 to 19 and never reaches the terminating null.
        static const char letters[] = "ABCDEFGHJKLMNPRSTVXZ";
        QString s;
        // Two or three letters, a dash, one letter and a number from 10 to 999, as in AB-C123, so
        // codes are 6 to 8 characters long.
        const int prefix = 2 + below(2);
        for (int i = 0; i < prefix; ++i)
            s += QLatin1Char(letters[below(20)]);
        s += QLatin1Char('-');
        s += QLatin1Char(letters[below(20)]);
        s += QString::number(10 + below(990));
        return s;
    });
}

std::uint64_t prose_writer::next()
{
    // Each call adds a fixed increment to the state, then scrambles the sum with two
    // xor-shift-and-multiply rounds and a final xor-shift.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Gives 0 for n <= 0, otherwise a remainder in [0, n).
int prose_writer::below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }

// Needs a non-empty list, since an empty one would still be indexed at 0.
const QString& prose_writer::pick(const std::vector<QString>& l) { return l[size_t(below(int(l.size())))]; }

QString prose_writer::rare(word_class& c)
{
    // Log-uniform ranks: word k is used about 1/k as often as the first.
    const double u = double(next() >> 11) / double(1ull << 53);
    // exp(u·ln(N+1)) spans [1, N+1), so k spans [0, N] before the clamp to N−1. With N = 20000, u
    // = 0 gives k = 0 and u = 0.5 gives floor(141.4) − 1 = 140.
    const int k = std::min(int(std::exp(u * std::log(double(c.words.size()) + 1.0))) - 1, int(c.words.size()) - 1);
    // A word counts once per memo, however often it is drawn within that memo.
    if (c.last_memo[size_t(k)] != memo_) {
        c.last_memo[size_t(k)] = memo_;
        ++c.memos[size_t(k)];
    }
    return c.words[size_t(k)];
}

void prose_writer::start_memo() { ++memo_; }

QString prose_writer::place() { return rare(places_); }
// Sixty percent of people come from the fixed list of relatives and friends, which is not counted.
// Only the generated names with さん add to memo counts.
QString prose_writer::person() { return chance(60) ? pick(people) : rare(names_) + QStringLiteral("さん"); }
QString prose_writer::shop() { return rare(shops_); }
QString prose_writer::model() { return rare(models_); }

QString prose_writer::number_phrase()
{
    // Five formats, each equally likely.
    switch (below(5)) {
    case 0:
        return QString::number(1 + below(40)) + pick(counters);
    case 1: {
        // Full-width digits, as an input method often leaves them.
        QString n = QString::number(1 + below(30));
        for (QChar& c : n)
            c = QChar(char16_t(c.unicode() - u'0' + 0xFF10));
        return n + pick(counters);
    }
    case 2:
        // Hours run from 6 to 21; minutes are zero-padded to two digits, as in 7時05分.
        return QStringLiteral("%1時%2分").arg(6 + below(16)).arg(below(60), 2, 10, QLatin1Char('0'));
    case 3:
        return QStringLiteral("%1℃").arg(below(36));
    default:
        return QStringLiteral("約%1%2").arg(2 + below(9)).arg(pick(counters));
    }
}

QString prose_writer::half_width(const QString& katakana) const
{
    // Half-width forms of the katakana, learnt from normalisation, which maps
    // each half-width form (and a kana with its half-width mark) to the full one.
    static const QHash<QChar, QString> map = [] {
        QHash<QChar, QString> m;
        // The half-width katakana run from U+FF66 to U+FF9D; NFKC maps each of them to its
        // full-width kana.
        for (char16_t h = 0xFF66; h <= 0xFF9D; ++h) {
            const QString half(QChar{h});
            const QString full = half.normalized(QString::NormalizationForm_KC);
            // Only forms that normalise to a single character can serve as keys.
            if (full.size() != 1)
                continue;
            m.insert(full.front(), half);
            // U+FF9E and U+FF9F are the half-width voiced and semi-voiced marks; when NFKC joins
            // kana and mark into one character, as ｶ with ﾞ becomes ガ, that character maps to the
            // two-character half-width spelling.
            for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)}) {
                const QString joined = (half + QChar(mark)).normalized(QString::NormalizationForm_KC);
                if (joined.size() == 1)
                    m.insert(joined.front(), half + QChar(mark));
            }
        }
        m.insert(QChar(0x30FC), QStringLiteral("ｰ"));
        return m;
    }();
    QString out;
    // Characters without a half-width form, such as kanji and punctuation, pass through unchanged.
    for (QChar c : katakana)
        out += map.value(c, QString(c));
    return out;
}

QString prose_writer::sentence()
{
    auto ending = [&] { return pick(endings); };
    // Cases 0 to 16 each have a one-in-18 chance, and the default only takes a draw of 17.
    switch (below(18)) {
    case 0:
        return pick(times) + QStringLiteral("、") + person() + QStringLiteral("と") + place() + QStringLiteral("へ") +
               pick(went) + ending();
    case 1:
        return place() + QStringLiteral("の") + pick(nouns) + QStringLiteral("は") + pick(states) + ending();
    case 2:
        return pick(adverbs) + pick(adjectives) + pick(nouns) + QStringLiteral("を") + pick(did) + ending();
    case 3:
        return person() + QStringLiteral("が「") + pick(quotes) + QStringLiteral("」と言っていた。");
    case 4:
        // The ISO value is 100 shifted left by 0 to 4: 100, 200, 400, 800 or 1600.
        return QStringLiteral("シャッタースピードは1/%1、絞りはF%2、ISO %3で撮影。")
            .arg(QList<int>{60, 125, 250, 500, 1000, 2000}[below(6)])
            .arg(QList<QString>{"2.8", "4", "5.6", "8", "11"}[below(5)])
            .arg(100 << below(5));
    case 5:
        return pick(nouns) + QStringLiteral("は") + number_phrase() + QStringLiteral("くらいだった。");
    case 6:
        return pick(joins) + QStringLiteral("、") + shop() + QStringLiteral("で") + pick(loanwords) +
               QStringLiteral("を") + pick(did) + ending();
    case 7:
        return place() + QStringLiteral("には") + QString::number(2 + below(20)) + QStringLiteral("年ぶりに来た。");
    case 8:
        return QStringLiteral("写真は") + model() + QStringLiteral("で撮った分をまとめて取り込んだ。");
    case 9:
        // Both numbers run from 1000 to 9999, so both always have four digits.
        return QStringLiteral("ファイル名はIMG_%1.JPGから%2まで。").arg(below(9000) + 1000, 4, 10, QLatin1Char('0'))
            .arg(below(9000) + 1000);
    case 10:
        return pick(times) + QStringLiteral("は") + pick(adjectives) + pick(nouns) + QStringLiteral("が") +
               pick(states) + ending();
    case 11:
        // Old notes often hold half-width katakana.
        return half_width(pick(loanwords)) + QStringLiteral("の調子が") +
               (chance(50) ? QStringLiteral("良い") : QStringLiteral("悪い")) + ending();
    case 12:
        return pick(ascii_words) + QStringLiteral("の設定を") + pick(loanwords) + QStringLiteral("モードに変えて") +
               pick(did) + ending();
    case 13:
        return person() + QStringLiteral("に") + pick(nouns) + QStringLiteral("の写真を") + pick(did) + ending();
    case 14:
        return QStringLiteral("（") + place() + QStringLiteral("から") + place() + QStringLiteral("まで") +
               number_phrase() + QStringLiteral("）");
    case 15:
        return pick(nouns) + QStringLiteral("と") + pick(nouns) + QStringLiteral("を") + pick(adverbs) +
               pick(did) + ending();
    case 16:
        return model() + QStringLiteral("の") + pick(loanwords) + QStringLiteral("は") + pick(states) + ending();
    default:
        return pick(joins) + QStringLiteral("、") + pick(nouns) + QStringLiteral("の") + pick(nouns) +
               QStringLiteral("で") + pick(adjectives) + pick(nouns) + QStringLiteral("を見た") + ending();
    }
}

QString prose_writer::memo_text(int text_kb)
{
    int bytes = 0;
    if (text_kb >= 0) {
        bytes = text_kb * 1024;
        // The size is spread a tenth either way: text_kb = 10 gives 10240 + 1024 − [0, 2048], that
        // is 9216 to 11264 bytes.
        bytes += bytes / 10 - below(bytes / 5 + 1);   // within a tenth either way
    } else {
        // The draw from 0 to 99 selects the length band. Below 16 gives an empty memo. Up to 59
        // gives 40–599 bytes, up to 84 gives 600–1999, and up to 96 gives 2000–4999. From 97 up it
        // gives 5000–8191 bytes.
        const int kind = below(100);
        if (kind < 16)
            return {};
        bytes = kind < 60 ? 40 + below(560) : kind < 85 ? 600 + below(1400) : kind < 97 ? 2000 + below(3000)
                                                                                         : 5000 + below(3192);
    }
    // Code page 932 bytes: one for ASCII and half-width kana, two for the rest.
    auto size_of = [](const QString& s) {
        int n = 0;
        for (QChar c : s)
            n += (c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) ? 1 : 2;
        return n;
    };
    QString text;
    int size = 0;
    int in_paragraph = 0;
    // A memo keeps one paragraph length of 2 to 6 sentences throughout.
    const int paragraph = 2 + below(5);
    // The loop stops only once the size is reached, so the text exceeds it by at most one
    // sentence.
    while (size < bytes) {
        const QString s = sentence();
        text += s;
        size += size_of(s);
        // A break is written only when more text follows, so no memo ends in a newline. One or two
        // newlines are counted as two bytes either way.
        if (++in_paragraph >= paragraph && size < bytes) {
            text += chance(30) ? QStringLiteral("\n\n") : QStringLiteral("\n");
            size += 2;
            in_paragraph = 0;
        }
    }
    return text;
}

QString prose_writer::picture_title()
{
    // Five of the eight cases take the default, which draws no rare word and leaves memo counts as
    // they are.
    switch (below(8)) {
    case 0:
        return place() + QStringLiteral("にて");
    case 1:
        return person() + QStringLiteral("と") + pick(nouns);
    case 2:
        return shop() + QStringLiteral("の") + pick(loanwords);
    default:
        return pick(adjectives) + pick(nouns);
    }
}

std::vector<prose_writer::keyword> prose_writer::keywords(int memo_count)
{
    // For example, 30000 memos give a target of 300; fewer than 200 memos give 1.
    const int target = std::max(1, memo_count / 100);
    // A word inside another word would be found there too: keywords are words
    // that no other word holds.
    auto alone = [](const word_class& c, const QString& w, size_t self) {
        for (size_t j = 0; j < c.words.size(); ++j)
            if (j != self && c.words[j].contains(w))
                return false;
        return true;
    };
    auto nearest = [&](const word_class& c, int min_length) -> keyword {
        std::vector<size_t> order(c.words.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        // Indexes are ordered by distance from the target. The stable sort keeps lower, more often
        // drawn ranks first among ties.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::abs(c.memos[a] - target) < std::abs(c.memos[b] - target);
        });
        for (size_t k : order)
            if (c.words[k].size() >= min_length && alone(c, c.words[k], k))
                return {QString(), c.words[k], c.memos[k]};
        // When no word qualifies, the keyword is empty with a count of zero.
        return {};
    };
    // A new word of the same kind, which no memo can hold: long notebooks use
    // every word of the vocabulary.
    auto unused = [&](word_class& c, int min_length) -> keyword {
        // Passing words.size() as self skips no index. The second test also rejects a new word
        // that holds an existing word. Each attempt consumes the random stream.
        for (;;) {
            const QString w = c.make();
            if (w.size() >= min_length && alone(c, w, c.words.size()) &&
                std::none_of(c.words.begin(), c.words.end(), [&](const QString& v) { return w.contains(v); }))
                return {QString(), w, 0};
        }
    };
    std::vector<keyword> out;
    // Place names and shops both hold kanji; a shop name is the likelier pick
    // for one in a hundred at every length of memo.
    keyword ja = nearest(shops_, 4);
    const keyword ja_place = nearest(places_, 3);
    // A place wins only when strictly nearer the target; ties keep the shop.
    if (std::abs(ja_place.memos - target) < std::abs(ja.memos - target))
        ja = ja_place;
    ja.kind = QStringLiteral("ja-1%");
    out.push_back(ja);
    keyword none = unused(shops_, 6);
    none.kind = QStringLiteral("ja-none");
    out.push_back(none);
    // Typed in small letters: the text has them in capitals.
    keyword ascii = nearest(models_, 6);
    ascii.kind = QStringLiteral("ascii-1%");
    ascii.word = ascii.word.toLower();
    out.push_back(ascii);
    keyword ascii_none = unused(models_, 7);
    ascii_none.kind = QStringLiteral("ascii-none");
    ascii_none.word = ascii_none.word.toLower();
    out.push_back(ascii_none);
    return out;
}
