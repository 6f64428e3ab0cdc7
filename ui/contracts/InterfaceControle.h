#pragma once
// Widgets answer the system's interfaces without counting references: the
// widget tree owns them, as it owns their delegates. A widget finds another
// widget's interface through QueryControle.

#include "core/object/Interfaces.h"

#include <QObject>

namespace sorv {

// Base of the delegates and controls that answer interfaces.
class TInterfaceControle : public virtual IInterface {
public:
    int32_t QueryInterface(const TGUID& iid, void** obj) override
    {
        *obj = nullptr;
        return ChercherInterfaceControle(iid, obj) && *obj ? S_OK : E_NOINTERFACE;
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

protected:
    ~TInterfaceControle() = default;
    virtual bool ChercherInterfaceControle(const TGUID& iid, void** obj) = 0;
};

// The interface a widget (or any object) answers, or null.
template <class I>
IPtr<I> QueryControle(QObject* AObjet)
{
    if (!AObjet)
        return {};
    return Query<I>(dynamic_cast<IInterface*>(AObjet));
}

template <class I>
bool SupportsControle(QObject* AObjet)
{
    return bool(QueryControle<I>(AObjet));
}

} // namespace sorv
