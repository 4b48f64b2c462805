#pragma once

#include "core/ui/frmmain.h"
#include "support/sessionfixture.h"
#include "support/waitfor.h"

#include <memory>

// The main window over a session of fake players (see SessionFixture).
class MainWindowFixture : public SessionFixture {
protected:
  // A window shown and through its start-up. It must go before the session: tests keep it in
  // a local or a member of their own, both gone before the fixture's session.
  std::unique_ptr<frmMain> Start(const QString& commandLine = QString()) {
    auto window = std::make_unique<frmMain>(MakeSession(commandLine));
    window->show();
    EXPECT_TRUE(WaitFor([&] { return session->IsStarted(); }));
    return window;
  }
};
