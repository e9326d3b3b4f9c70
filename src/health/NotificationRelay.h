#pragma once

// The one receiver of the user-notification centre's answers. This is its
// least form: it accepts and drops them until storage alerts send any.
class NotificationRelay {
public:
    static NotificationRelay& shared();
    void attach() { m_attached = true; }
    bool isAttached() const { return m_attached; }

private:
    bool m_attached = false;
};
