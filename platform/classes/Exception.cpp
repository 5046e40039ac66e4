#include "platform/classes/Exception.h"
