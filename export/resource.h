// Resource ids of the module's own dialog resources.
#pragma once

#define IDD_OPTIONS 200  // the export options dialog
#define IDC_Y_UP 1023    // its "Y axis points upwards" check box
