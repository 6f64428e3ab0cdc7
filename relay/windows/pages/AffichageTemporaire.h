#pragma once
// A page the main window shows for a while and refreshes whenever the
// relay's state changes (started, stopped, clients come and go).

namespace sorv {

class IAffichageTemporaire {
public:
    virtual ~IAffichageTemporaire() = default;
    virtual void Actualiser() = 0;
};

} // namespace sorv
