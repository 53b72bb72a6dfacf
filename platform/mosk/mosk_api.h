// MOSK_API: marks what the writer library MoskLib80U exports; everything else stays hidden.
#pragma once

#define MOSK_API __attribute__((visibility("default")))
