-- The results of every assessment as the analysis rules give them, kept so that the centre's
-- statistics count stored rows instead of running the rules over the whole register at every
-- request. The program writes a row in the same transaction as the assessment it belongs to and
-- drops the rows a change makes wrong; a row whose banb differs from what the rules and the
-- reference, risk-band and peer tables make today is recomputed before anything is counted, as
-- is an assessment without a row (all of them, the first time after this step).
--
-- The person's sex, work unit and age at the assessment are copied here so that the criteria of
-- the statistics read this table alone; a change of the person's record recomputes the rows.
create table if not exists qavo_pgjg (
    qavo_id      integer not null primary key,
    bianh        varchar(10) {{ci}} not null,
    lurrq        {{datetime}},
    xingb        varchar(10),
    nianl        decimal(18,0),
    gongzdw      varchar(100),
    banb         varchar(40) not null,
    -- Grades and judgements
    xueyfj       varchar(20),
    pd_tizzs     varchar(10),
    pd_shousy    varchar(10),
    pd_shuzy     varchar(10),
    pd_zongdgc   varchar(10),
    pd_ganysz    varchar(10),
    pd_gaomdzdb  varchar(10),
    pd_dimdzdb   varchar(10),
    pd_kongfxt   varchar(10),
    pd_canhexsxt varchar(10),
    pd_tanghxhdb varchar(10),
    pd_xuens     varchar(10),
    pd_yaow      varchar(10),
    daixs        integer,
    daixjb       varchar(60),
    shanspj      varchar(10),
    shansdf      integer,
    -- The three indices and the index of people of the same age and sex
    gxb          {{double}},
    gxb_tl       {{double}},
    ncz          {{double}},
    ncz_tl       {{double}},
    tnb          {{double}},
    tnb_tl       {{double}},
    -- Categories as the statistics count them
    fl_xuey      varchar(20),
    fl_yaow      varchar(20),
    fl_tizzs     varchar(20),
    fl_gxb       varchar(20),
    fl_ncz       varchar(20),
    fl_tnb       varchar(20),
    -- The same categories with the sex and the ten-year age band packed into one number, which
    -- the statistics group by (StoredResults.h gives the layout)
    tjdm         bigint not null,
    -- Stored answers the statistics count as they stand
    shifxy       varchar(20),
    shifyj       varchar(20),
    yundjg       varchar(20)
);
-- The latest assessment of each person within dates, read from the index alone.
create index if not exists ix_qavo_pgjg_latest on qavo_pgjg (bianh, qavo_id, lurrq);
create index if not exists ix_qavo_pgjg_lurrq on qavo_pgjg (lurrq);
create index if not exists ix_qavo_pgjg_banb on qavo_pgjg (banb);
