// The benchmark programs' shared precompiled header is built with this unit's flags.
