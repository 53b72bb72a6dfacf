// Every declaration of the host API in one include.
#pragma once

#include "host/od_db_entities.h"
#include "host/od_db_object.h"
#include "host/od_db_user_io.h"
#include "host/od_ed_command.h"
#include "host/od_error.h"
#include "host/od_ge.h"
#include "host/od_rx_module.h"
#include "host/od_rx_object.h"
#include "host/od_string.h"
#include "host/od_types.h"
#include "host/sds.h"
