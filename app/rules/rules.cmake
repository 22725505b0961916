# The rule screens (app/rules/): their sources join App through its glob; the
# folder needs nothing more than the layers it includes (kit, l10n, net, pages,
# lock), which check_layers enforces.
