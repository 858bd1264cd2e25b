#pragma once
#include "store/table/vvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One memo as the index file holds it: seven fields, decoded.
struct memo_rec {
    QString date;
    QString bunrui1;
    QString bunrui2;
    QString title;
    vvalue memo_no;
    QString created;
    QString updated;
};

namespace store {

// The seven lines of a memo in the index file, in their order.
enum class index_field : int { date, bunrui1, bunrui2, title, memo_no, created, updated };
constexpr int index_fields = 7;

// Every version of a memo record that this run read or made, kept as code
// page 932 bytes: those read point into the index file's bytes, kept whole;
// those made later into a block of their own. A version never changes once
// made, so a grid row can hold one by its number while the table moves on.
// Texts are decoded when asked for: a table of 30000 memos then costs little
// more than its index file, where a string for each field would cost five
// times as much. Texts given to add() are ones the code page holds (a save
// refuses others). One thread at a time.
class memo_versions {
public:
    using id = std::uint32_t;

    memo_versions();   // version 0 has every field empty
    memo_versions(const memo_versions&) = delete;
    memo_versions& operator=(const memo_versions&) = delete;

    id add(const memo_rec& m);
    // Bytes that versions added by add_read point into; kept until this ends.
    void keep(std::shared_ptr<const char> bytes);
    // A version whose fields lie in kept bytes, field k at at[k] of size[k].
    // The memo number stays text, as read.
    id add_read(const char* base, const std::uint32_t (&at)[index_fields],
                const std::uint32_t (&size)[index_fields]);

    // A field's bytes as held: empty for a memo number given in this run.
    QByteArrayView bytes(id v, index_field f) const;
    bool number_given(id v) const;
    QString text(id v, index_field f) const;   // the memo number joined
    vvalue memo_no(id v) const;
    memo_rec record(id v) const;
    // Whether a comes before b in the table: a later date, or for one date a
    // later creation (texts compared as QString::compare compares them).
    bool newer(id a, id b) const;
    // The index file's bytes for the n versions at `versions`, in this order:
    // seven lines each, ended by CR LF.
    QByteArray index_lines(const id* versions, size_t n) const;
    QByteArray index_lines(const std::vector<id>& versions) const { return index_lines(versions.data(), versions.size()); }

private:
    struct version {
        const char* base;
        std::uint32_t at[index_fields];
        std::uint32_t size[index_fields];   // memo_no's top bit: a number given in this run
    };
    static constexpr std::uint32_t given_number = 0x80000000u;
    // The version's seven lines, each ended by CR LF.
    void append_lines(id v, QByteArray& out) const;
    static constexpr int chunk_bits = 10;
    version& make();
    const version& at(id v) const { return chunks_[v >> chunk_bits][v & ((1u << chunk_bits) - 1)]; }

    std::vector<std::unique_ptr<version[]>> chunks_;
    id count_ = 0;
    std::vector<std::unique_ptr<char[]>> made_;
    std::vector<std::shared_ptr<const char>> kept_;
};

// Texts in code page 932, compared as their decoded texts are: bytes alone
// where they settle it, decoded otherwise (the code page writes some
// characters two ways).
bool same_text(QByteArrayView a, QByteArrayView b);
// As QString::compare of the decoded texts: < 0, 0 or > 0.
int compare_text(QByteArrayView a, QByteArrayView b);
// The leading numeric value, as numeric_value of the decoded text.
double numeric_value(QByteArrayView bytes);

// The memo table: positions 0..size()-1, each holding a version (0 when
// empty). Copies share the versions.
class memo_records {
public:
    explicit memo_records(size_t positions);

    // The decoded record; a value, so that a change goes through set().
    const memo_rec operator[](size_t i) const { return v_->record(ids_[i]); }
    void set(size_t i, const memo_rec& m)
    {
        ids_[i] = v_->add(m);
        if (changed_ != 0 && changed_ != i)
            ordered_ = 0;
        changed_ = i;
    }
    // Changes the record at i through f(memo_rec&).
    template <class F> void change(size_t i, F&& f)
    {
        memo_rec m = (*this)[i];
        f(m);
        set(i, m);
    }
    QString text(size_t i, index_field f) const { return v_->text(ids_[i], f); }
    QByteArrayView bytes(size_t i, index_field f) const { return v_->bytes(ids_[i], f); }
    vvalue memo_no(size_t i) const { return v_->memo_no(ids_[i]); }
    size_t size() const { return ids_.size(); }

    // The versions in table order.
    const std::vector<memo_versions::id>& ids() const { return ids_; }
    // The same, to move records without decoding them; forgets the order.
    std::vector<memo_versions::id>& reorder()
    {
        ordered_ = 0;
        return ids_;
    }
    const std::shared_ptr<memo_versions>& versions() const { return v_; }

    // What the sort knows of the order, so that a save need not check all of
    // it: positions 1..n were put in order, and at most one was set since.
    void mark_in_order(size_t n)
    {
        ordered_ = n;
        changed_ = 0;
    }
    // Whether positions 1..n but `but` are in order by what is known.
    bool in_order_but(size_t n, size_t but) const
    {
        if (changed_ != 0 && changed_ != but)
            return false;
        return ordered_ >= n || (ordered_ + 1 == n && but == n);
    }

private:
    std::shared_ptr<memo_versions> v_;
    std::vector<memo_versions::id> ids_;
    size_t ordered_ = 0;
    size_t changed_ = 0;
};

} // namespace store
