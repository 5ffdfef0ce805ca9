// Entry of the settings launcher: the settings dialog over GTK.
#include "launcher/settings_dialog.h"
#include "platform/gtk_dialog.h"

int main()
{
    platform::set_dialog_backend(platform::gtk_dialog_backend());
    return launcher_win_main(nullptr);
}
