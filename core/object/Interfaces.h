#pragma once
// Interfaces by GUID with their own reference counting, as the object model
// of the whole system expects them: every interface derives (virtually) from
// IInterface, carries its GUID as IID and names its parent interface, so that
// a query for an ancestor interface finds the object too.

#include <QString>
#include <QHashFunctions>

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace sorv {

constexpr int32_t S_OK = 0;
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    std::array<uint8_t, 8> D4{};

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time; a malformed
    // literal is a compile error when used in a constant expression.
    static constexpr TGUID Parse(const char* s)
    {
        auto hex = [](char c) -> uint8_t {
            if (c >= '0' && c <= '9') return uint8_t(c - '0');
            if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
            if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
            throw "bad GUID digit";
        };
        auto lit = [&](int pos, char c) {
            if (s[pos] != c) throw "bad GUID literal";
        };
        auto num = [&](int pos, int digits) -> uint32_t {
            uint32_t v = 0;
            for (int i = 0; i < digits; ++i) v = (v << 4) | hex(s[pos + i]);
            return v;
        };
        lit(0, '{'); lit(9, '-'); lit(14, '-'); lit(19, '-'); lit(24, '-'); lit(37, '}');
        TGUID g;
        g.D1 = num(1, 8);
        g.D2 = uint16_t(num(10, 4));
        g.D3 = uint16_t(num(15, 4));
        g.D4[0] = uint8_t(num(20, 2));
        g.D4[1] = uint8_t(num(22, 2));
        for (int i = 0; i < 6; ++i) g.D4[2 + i] = uint8_t(num(25 + 2 * i, 2));
        return g;
    }

    static TGUID FromString(const QString& s); // throws EConvertError
    QString ToString() const;                  // upper case, with braces
    bool IsNull() const { return *this == TGUID{}; }
    static TGUID Create();                     // random version-4 GUID

    friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
    friend constexpr auto operator<=>(const TGUID&, const TGUID&) = default;
};
static_assert(sizeof(TGUID) == 16);

inline size_t qHash(const TGUID& g, size_t seed = 0)
{
    return qHashBits(&g, sizeof g, seed);
}

struct IInterface {
    using Parent = void;
    static constexpr TGUID IID = TGUID::Parse("{00000000-0000-0000-C000-000000000046}");
    virtual int32_t QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual int32_t _AddRef() = 0;
    virtual int32_t _Release() = 0;

protected:
    ~IInterface() = default;
};

// Declares an interface's GUID and parent inside its body.
#define SORV_IID(Parent_, guid)                                                \
    using Parent = Parent_;                                                     \
    static constexpr ::sorv::TGUID IID = ::sorv::TGUID::Parse(guid);

// Counted reference to an interface.
template <class T>
class IPtr {
public:
    IPtr() = default;
    IPtr(std::nullptr_t) {}
    IPtr(T* p) : p_(p) { if (p_) p_->_AddRef(); }
    IPtr(const IPtr& o) : IPtr(o.p_) {}
    IPtr(IPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    IPtr(const IPtr<U>& o) : IPtr(static_cast<T*>(o.get())) {}
    ~IPtr() { reset(); }

    IPtr& operator=(const IPtr& o) { IPtr(o).swap(*this); return *this; }
    IPtr& operator=(IPtr&& o) noexcept { IPtr(std::move(o)).swap(*this); return *this; }
    IPtr& operator=(std::nullptr_t) { reset(); return *this; }

    // Takes over a reference already counted (a query's result).
    static IPtr Attach(T* p) { IPtr r; r.p_ = p; return r; }
    T* Detach() { return std::exchange(p_, nullptr); }

    void reset() { if (T* p = std::exchange(p_, nullptr)) p->_Release(); }
    void swap(IPtr& o) noexcept { std::swap(p_, o.p_); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    friend bool operator==(const IPtr& a, const IPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const IPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Queries an interface; the answer holds its own reference.
template <class T>
IPtr<T> Query(IInterface* src)
{
    void* p = nullptr;
    if (src && src->QueryInterface(T::IID, &p) == S_OK && p)
        return IPtr<T>::Attach(static_cast<T*>(p));
    return {};
}

template <class T, class U>
IPtr<T> Query(const IPtr<U>& src)
{
    return Query<T>(static_cast<IInterface*>(src.get()));
}

template <class T>
bool Supports(IInterface* src, IPtr<T>& out)
{
    out = Query<T>(src);
    return bool(out);
}

template <class T>
bool Supports(IInterface* src)
{
    return bool(Query<T>(src));
}

// Object identity of two interface references (same IInterface).
bool MemeObjet(IInterface* a, IInterface* b);

namespace detail {
template <class Self, class I>
bool TrouverDansChaine(Self* self, const TGUID& iid, void** obj)
{
    if (iid == I::IID) {
        *obj = static_cast<I*>(self);
        return true;
    }
    if constexpr (!std::is_void_v<typename I::Parent>)
        return TrouverDansChaine<Self, typename I::Parent>(self, iid, obj);
    else
        return false;
}
} // namespace detail

// Looks iid up among the interfaces a class lists (and their ancestors).
template <class... Is, class Self>
bool ChercherInterfaces(Self* self, const TGUID& iid, void** obj)
{
    return (detail::TrouverDansChaine<Self, Is>(self, iid, obj) || ...);
}

} // namespace sorv

template <>
struct std::hash<sorv::TGUID> {
    size_t operator()(const sorv::TGUID& g) const noexcept { return sorv::qHash(g); }
};
