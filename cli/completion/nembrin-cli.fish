# fish completion for nembrin-cli.

complete -c nembrin-cli -s a -l all -d 'Every link, loopback too'
complete -c nembrin-cli -s b -l brief -d 'One line per adapter'
complete -c nembrin-cli -s j -l json -d 'JSON output'
complete -c nembrin-cli -l vendor-data -x -a '(__fish_complete_directories)' -d 'The ieee-data folder'
complete -c nembrin-cli -l no-vendor -d 'No vendor names'
complete -c nembrin-cli -s h -l help -d 'Show the usage'
complete -c nembrin-cli -s V -l version -d 'Show the version'
complete -c nembrin-cli -f -a '(__fish_print_interfaces)'
