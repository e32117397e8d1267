// A project version other than the one the notice names, found first by the
// notice's title test: were the title built from the project's version, it
// would say this one.
#pragma once

#define SENTRIK_VERSION_SHORT "9.9"
#define SENTRIK_VERSION "9.9.0"
