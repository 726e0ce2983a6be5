# bash completion for corvanectl
_corvanectl()
{
    local cur prev words cword
    _init_completion -n = 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    }

    local settings="exposureMode exposureTime gain brightness contrast saturation sharpness whiteBalanceAuto whiteBalance powerline backlightCompensation zoom pan tilt focusAuto focus"
    local options="-c --camera --json --names --simulate --help --version"

    case $prev in
        -c|--camera)
            # Indexes, names and unique ids of the attached cameras, below the listing's header;
            # names hold spaces, so words are lines.
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(corvanectl list 2>/dev/null | tail -n +2 | cut -f1-3 | tr '\t' '\n')" -- "$cur"))
            COMPREPLY=("${COMPREPLY[@]// /\\ }")
            return ;;
    esac

    # The command and its sub-command, skipping options and their values; the options that choose
    # the camera are kept for asking about its controls.
    local command="" sub="" i skip=0
    local chosen=()
    for ((i = 1; i < cword; i++)); do
        if ((skip)); then skip=0; continue; fi
        case ${words[i]} in
            -c|--camera) skip=1; chosen+=("${words[i]}" "${words[i+1]}") ;;
            --camera=*|--simulate|--simulate=*) chosen+=("${words[i]}") ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; elif [[ -z $sub ]]; then sub=${words[i]}; fi ;;
        esac
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    # The chosen camera's further controls, one line each: the name, then the values set takes by
    # name (menu entries, on/off). One run of corvanectl per completion.
    _corvanectl_controls() { corvanectl controls --names "${chosen[@]}" 2>/dev/null; }

    case $command in
        "") COMPREPLY=($(compgen -W "list controls get set profile help" -- "$cur")) ;;
        get) COMPREPLY=($(compgen -W "$settings $(_corvanectl_controls | cut -d' ' -f1)" -- "$cur")) ;;
        set)
            if [[ $cur == exposureMode=* ]]; then
                COMPREPLY=($(compgen -P exposureMode= -W "manual auto shutterPriority aperturePriority" -- "${cur#*=}"))
            elif [[ $cur == whiteBalanceAuto=* || $cur == focusAuto=* ]]; then
                COMPREPLY=($(compgen -P "${cur%%=*}=" -W "on off" -- "${cur#*=}"))
            elif [[ $cur == *=* ]]; then
                local name=${cur%%=*}
                local values
                values=$(_corvanectl_controls | awk -v name="$name" '$1 == name { $1 = ""; print }')
                COMPREPLY=($(compgen -P "$name=" -W "$values" -- "${cur#*=}"))
            else
                compopt -o nospace 2>/dev/null
                COMPREPLY=($(compgen -S = -W "$settings $(_corvanectl_controls | cut -d' ' -f1)" -- "$cur"))
            fi ;;
        profile)
            if [[ -z $sub ]]; then
                COMPREPLY=($(compgen -W "list show save apply delete default" -- "$cur"))
            else
                local IFS=$'\n'
                local names
                names=$(corvanectl profile list 2>/dev/null)
                [[ $sub == apply || $sub == default ]] && names+=$'\n''Camera Default'
                [[ $sub == default ]] && names+=$'\n''none'
                COMPREPLY=($(compgen -W "$names" -- "$cur"))
                COMPREPLY=("${COMPREPLY[@]// /\\ }")
            fi ;;
        help) COMPREPLY=($(compgen -W "list controls get set profile" -- "$cur")) ;;
    esac
} &&
complete -F _corvanectl corvanectl
